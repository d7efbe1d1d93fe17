#include "UtilityFiles.h"

#include "../log/EngineContext.h"
#include "../foundation/FolderTree.h"
#include "../foundation/TextLayer.h"
#include "SharedFileMap.h"
#include "UtilityCatalogue.h"

namespace {

void NoteDestination(ListedFile& file, const wchar_t* destination) {
  for (const WString& known : file.destinations)
    if (lstrcmpiW(known.c_str(), destination) == 0) return;
  file.destinations.push_back(WString(destination));
}

void DeleteCopiedEntry(const wchar_t* path) {
  const DWORD attributes = Sys::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY) Sys::SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolderTree(path, true);
  else Sys::DeleteFileW(path);
}

}  // namespace

bool IsSharedFileNeeded(const wchar_t* destination, const wchar_t* source) {
  if (!source) return true;
  const wchar_t* listedPath = source;
  if (destination) {
    const int sourceFolderChars = lstrlenW(Inputs().sourceFolder);
    if (lstrlenW(source) < sourceFolderChars) return true;
    listedPath = source + sourceFolderChars;
  }
  // A file no utility lists is always copied; most are such, and one look-up answers for them.
  if (!IsListedInAnySection(listedPath)) return true;
  bool needed = false;
  bool listedForOthers = false;
  const EmbeddedUtility* rows = UtilityTable();
  for (int i = kUtilityCount - 1; i >= 0; --i) {
    FileSection* section = FindFileSection(rows[i].name);
    ListedFile* file = section ? FindListedFile(*section, listedPath) : nullptr;
    if (!file) continue;
    if (destination) {
      NoteDestination(*file, destination);
      if (rows[i].isChecked && !rows[i].wasSeparatelyInstalled) needed = true;
      else listedForOthers = true;
    } else {
      if (rows[i].isChecked) return true;
      listedForOthers = true;
    }
  }
  return needed || !listedForOthers;
}

void RemoveDeselectedUtilityFiles(const wchar_t* name) {
  const int index = FindUtility(name);
  if (index == kUtilityNotFound || UtilityTable()[index].wasSeparatelyInstalled) return;
  FileSection* section = FindFileSection(name);
  if (!section) return;
  for (ListedFile& file : section->files) {
    if (IsSharedFileNeeded(nullptr, file.path.c_str())) continue;
    for (const WString& destination : file.destinations) DeleteCopiedEntry(destination.c_str());
  }
}
