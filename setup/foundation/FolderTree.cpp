#include "FolderTree.h"

#include "FormatW.h"
#include "Handles.h"
#include "TextLayer.h"
#include "LongPath.h"

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

namespace {

DWORD AttributesAsFound(const wchar_t*, DWORD found) { return found; }

// folder + "\" + name into out; false when it would not fit.
bool JoinEntry(wchar_t (&out)[kCopyPathChars], const wchar_t* folder, const wchar_t* name) {
  return FormatFits(out, kCopyPathChars, L"%s\\%s", folder, name);
}

// A junction or symbolic link goes as a link: what it points at is never entered (it may be anywhere, and
// someone else's).
void RemoveLink(const wchar_t* path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    LongPath::RemoveDirectoryW(path);
  } else {
    LongPath::DeleteFileW(path);
  }
}

void RemoveContents(const wchar_t* folder) {
  wchar_t pattern[kCopyPathChars];
  if (!JoinEntry(pattern, folder, L"*")) return;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(pattern, &entry));
  if (!find) return;
  do {
    if (IsDotEntry(entry.cFileName)) continue;
    wchar_t path[kCopyPathChars];
    if (!JoinEntry(path, folder, entry.cFileName)) continue;
    const DWORD attributes = ActiveFolderTreeProbes().attributes(path, entry.dwFileAttributes);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveLink(path, attributes);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveFolderTree(path, true);
    } else {
      LongPath::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
      LongPath::DeleteFileW(path);
    }
  } while (Sys::FindNextFileW(find.Get(), &entry));
}

}  // namespace

FolderTreeProbes& ActiveFolderTreeProbes() {
  static FolderTreeProbes probes{AttributesAsFound};
  return probes;
}

bool RemoveFolderTree(const wchar_t* folder, bool recursive) {
  if (!folder || !*folder) return false;
  int length = lstrlenW(folder);
  if (length >= kCopyPathChars) return false;
  wchar_t path[kCopyPathChars];
  lstrcpyW(path, folder);
  // A trailing backslash names the same folder; the listing pattern adds its own.
  while (length > 3 && path[length - 1] == L'\\') path[--length] = L'\0';
  const DWORD attributes = ActiveFolderTreeProbes().attributes(path, Sys::GetFileAttributesW(path));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    RemoveLink(path, attributes);
    return Sys::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES;
  }
  if (recursive) RemoveContents(path);
  LongPath::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  LongPath::RemoveDirectoryW(path);
  return Sys::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES;
}
