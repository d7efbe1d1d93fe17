#include "SharedFileMap.h"

#include "../foundation/StringFile.h"

namespace {

// Lines of this many characters or more are no names.
constexpr int kLongestLine = 260;

// The map of the run, loaded from the list-file: its sections, and every path some section lists, in upper case.
struct FileMap {
  std::vector<FileSection> sections;
  std::unordered_set<std::wstring> listedPaths;
};

FileMap& Map() {
  static FileMap map;
  return map;
}

std::vector<FileSection>& Sections() { return Map().sections; }

FileSection& SectionNamed(const wchar_t* name, int length) {
  WString wanted(name, length);
  if (FileSection* existing = FindFileSection(wanted.c_str())) return *existing;
  std::vector<FileSection>& sections = Sections();
  sections.push_back(FileSection{std::move(wanted), {}, {}});
  return sections.back();
}

std::wstring UpperCaseKey(const wchar_t* text) {
  std::wstring key(text ? text : L"");
  if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

void AddPath(FileSection& section, const wchar_t* path) {
  std::wstring key = UpperCaseKey(path);
  if (section.byPath.count(key)) return;
  section.files.push_back(ListedFile{WString(path), {}});
  Map().listedPaths.insert(key);
  section.byPath.emplace(std::move(key), section.files.size() - 1);
}

}  // namespace

bool LoadSharedFileMap(const wchar_t* listPath) {
  ClearSharedFileMap();
  cStringFile file;
  if (!listPath || !file.Open(listPath, false)) return false;
  // One character more than a usable line, so that a longer one shows by its length.
  wchar_t line[kLongestLine + 1];
  int length = 0;
  // Stays null until the first "[name]" line; paths before it are dropped.
  FileSection* current = nullptr;
  while (file.ReadLine(line, kLongestLine + 1, &length)) {
    if (length >= kLongestLine || length == 0) continue;
    if (line[0] == L'[' && line[length - 1] == L']' && length >= 2) {
      current = &SectionNamed(line + 1, length - 2);
    } else if (current) {
      AddPath(*current, line);
    }
  }
  return true;
}

void ClearSharedFileMap() { Map() = FileMap{}; }

FileSection* FindFileSection(const wchar_t* name) {
  for (FileSection& section : Sections())
    if (lstrcmpiW(section.name.c_str(), name) == 0) return &section;
  return nullptr;
}

bool IsListedInAnySection(const wchar_t* path) { return Map().listedPaths.count(UpperCaseKey(path)) != 0; }

ListedFile* FindListedFile(FileSection& section, const wchar_t* path) {
  const auto found = section.byPath.find(UpperCaseKey(path));
  return found == section.byPath.end() ? nullptr : &section.files[found->second];
}
