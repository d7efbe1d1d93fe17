#pragma once
// "sharedFiles.txt": which files of the package belong to which utility, and where the copy put each of them.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../foundation/WString.h"

struct ListedFile {
  WString path;                       // relative to the package's source folder
  std::vector<WString> destinations;  // where the copy phase met it
};

struct FileSection {
  WString name;  // a utility's name
  std::vector<ListedFile> files;
  // The paths in upper case, each to its entry in files: a long list is read and searched without comparing
  // every path with every other.
  std::unordered_map<std::wstring, size_t> byPath;
};

// Reads the list-file: a line "[name]" starts (or continues) a section, any other line is a path of the current
// section. Lines of 260 characters or more are ignored. False when the file cannot be read; the map is then empty.
bool LoadSharedFileMap(const wchar_t* listPath);
// Empties the map.
void ClearSharedFileMap();

// The section of the utility (name compared without regard to case); nullptr when the list has none.
FileSection* FindFileSection(const wchar_t* name);
// The entry of path in the section (compared in upper case); nullptr when not listed.
ListedFile* FindListedFile(FileSection& section, const wchar_t* path);
// True when some section lists the path (compared in upper case): the copy asks for every file it copies, and most
// are listed under no utility.
bool IsListedInAnySection(const wchar_t* path);
