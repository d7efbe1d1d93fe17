#include "TreeRemoval.h"

#include "DotEntry.h"
#include "FormatW.h"
#include "Handles.h"
#include "TextLayer.h"

namespace {

// Paths the walk builds; an entry whose path is longer is left where it is.
constexpr int kTreePathChars = 1024;

DWORD AttributesAsFound(const wchar_t*, DWORD found) { return found; }

// folder + "\" + name into out; false when it would not fit.
bool JoinEntry(wchar_t (&out)[kTreePathChars], const wchar_t* folder, const wchar_t* name) {
  return FormatFits(out, kTreePathChars, L"%s\\%s", folder, name);
}

void RemoveLink(const wchar_t* path, DWORD attributes, const TreeRemovalCalls& calls) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    calls.removeDirectory(path);
  } else {
    calls.deleteFile(path);
  }
}

void RemoveContents(const wchar_t* folder, const TreeRemovalCalls& calls) {
  wchar_t pattern[kTreePathChars];
  if (!JoinEntry(pattern, folder, L"*")) return;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(pattern, &entry));
  if (!find) return;
  do {
    if (IsDotEntry(entry.cFileName)) continue;
    wchar_t path[kTreePathChars];
    if (!JoinEntry(path, folder, entry.cFileName)) continue;
    const DWORD attributes = calls.attributes(path, entry.dwFileAttributes);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveLink(path, attributes, calls);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(path, true, calls);
    } else {
      calls.setAttributes(path, FILE_ATTRIBUTE_NORMAL);
      calls.deleteFile(path);
    }
  } while (Sys::FindNextFileW(find.Get(), &entry));
}

}  // namespace

const TreeRemovalCalls& SystemTreeRemovalCalls() {
  static const TreeRemovalCalls calls{Sys::RemoveDirectoryW, Sys::DeleteFileW, Sys::SetFileAttributesW,
                                      AttributesAsFound};
  return calls;
}

bool RemoveTree(const wchar_t* folder, bool recursive, const TreeRemovalCalls& calls) {
  if (!folder || !*folder) return false;
  int length = lstrlenW(folder);
  if (length >= kTreePathChars) return false;
  wchar_t path[kTreePathChars];
  lstrcpyW(path, folder);
  // A closing backslash names the same folder; the listing pattern adds its own.
  while (length > 3 && path[length - 1] == L'\\') path[--length] = L'\0';
  const DWORD attributes = calls.attributes(path, Sys::GetFileAttributesW(path));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    RemoveLink(path, attributes, calls);
    return Sys::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES;
  }
  if (recursive) RemoveContents(path, calls);
  calls.setAttributes(path, FILE_ATTRIBUTE_NORMAL);
  calls.removeDirectory(path);
  return Sys::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES;
}
