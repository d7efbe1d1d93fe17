#include "PathLinks.h"

#include <cwchar>

#include "SystemLibrary.h"
#include "TextLayer.h"

namespace {

using GetLongPathNameFn = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

// The long form of an existing path; the text itself when the system cannot give it.
void LongForm(const wchar_t* path, wchar_t (&out)[MAX_PATH]) {
  static const auto longPath =
      LibraryEntry<GetLongPathNameFn>(GetModuleHandleW(L"kernel32.dll"), "GetLongPathNameW");  // not on NT 4
  const DWORD length = longPath ? longPath(path, out, MAX_PATH) : 0;
  if (length == 0 || length >= MAX_PATH) lstrcpynW(out, path, MAX_PATH);
}

void DropTrailingBackslashes(wchar_t* path) {
  int length = lstrlenW(path);
  while (length > PathRootLength(path) && path[length - 1] == L'\\') path[--length] = L'\0';
}

}  // namespace

int PathRootLength(const wchar_t* path) {
  if (path[0] && path[1] == L':' && path[2] == L'\\') return 3;
  if (path[0] != L'\\' || path[1] != L'\\') return 0;
  int separators = 0;
  for (int i = 2; path[i]; ++i) {
    if (path[i] == L'\\' && ++separators == 2) return i + 1;
  }
  return lstrlenW(path);
}

bool FindLinkOnPath(const wchar_t* path, wchar_t (&link)[MAX_PATH]) {
  link[0] = L'\0';
  if (Sys::IsNarrowPlatform() || !path) return false;
  const int length = lstrlenW(path);
  if (length >= MAX_PATH) return false;
  wchar_t part[MAX_PATH];
  // Each step down from the root: "C:\a", "C:\a\b", ... up to the path itself.
  for (int end = PathRootLength(path) + 1; end <= length; ++end) {
    if (end < length && path[end] != L'\\') continue;
    if (path[end - 1] == L'\\') continue;  // a doubled or closing backslash: the same part again
    wmemcpy(part, path, end);
    part[end] = L'\0';
    const DWORD attributes = Sys::GetFileAttributesW(part);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      lstrcpyW(link, part);
      return true;
    }
  }
  return false;
}

bool FinalPathOfHandle(HANDLE handle, wchar_t (&out)[MAX_PATH]) {
  using GetFinalPathNameByHandleFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  static const auto finalPath =
      LibraryEntry<GetFinalPathNameByHandleFn>(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW");
  if (!finalPath || Sys::IsNarrowPlatform()) return false;
  wchar_t resolved[MAX_PATH + 8];
  const DWORD length = finalPath(handle, resolved, MAX_PATH + 8, 0 /* normalized, DOS names */);
  if (length == 0 || length >= MAX_PATH + 8) return false;
  if (wcsncmp(resolved, L"\\\\?\\UNC\\", 8) == 0) {
    out[0] = L'\\';
    lstrcpynW(out + 1, resolved + 7, MAX_PATH - 1);
    return true;
  }
  lstrcpynW(out, wcsncmp(resolved, L"\\\\?\\", 4) == 0 ? resolved + 4 : resolved, MAX_PATH);
  return true;
}

bool OpenedAsNamed(HANDLE handle, const wchar_t* name) {
  wchar_t opened[MAX_PATH];
  if (!FinalPathOfHandle(handle, opened)) return true;
  wchar_t named[MAX_PATH];
  LongForm(name, named);
  DropTrailingBackslashes(named);
  DropTrailingBackslashes(opened);
  if (lstrcmpiW(opened, named) == 0) return true;
  // A drive letter of a share: the system names the share itself, so only the part below the letter can be
  // compared (the share's own folders are the server's business).
  if (named[0] && named[1] == L':' && named[2] == L'\\') {
    const wchar_t root[4] = {named[0], L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_REMOTE && opened[0] == L'\\' && opened[1] == L'\\') {
      const int below = lstrlenW(named) - 2;  // "\dir\file" without "X:"
      const int openedLength = lstrlenW(opened);
      return openedLength > below && lstrcmpiW(opened + openedLength - below, named + 2) == 0;
    }
  }
  return false;
}
