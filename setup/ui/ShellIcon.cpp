#include "ShellIcon.h"

#include <shellapi.h>

#include "../foundation/SystemLibrary.h"
#include "../foundation/TextLayer.h"

HICON ShellFileIcon(const wchar_t* path, bool small) {
  const UINT flags = SHGFI_ICON | (small ? SHGFI_SMALLICON : 0);
  if (!Sys::IsNarrowPlatform()) {
    // Looked up at run time, so that the program still loads where the shell has no wide entry.
    using GetFileInfo = DWORD_PTR(WINAPI*)(LPCWSTR, DWORD, SHFILEINFOW*, UINT, UINT);
    auto getFileInfo = LibraryEntry<GetFileInfo>(GetModuleHandleW(L"shell32.dll"), "SHGetFileInfoW");
    SHFILEINFOW info{};
    return getFileInfo && getFileInfo(path, 0, &info, sizeof info, flags) ? info.hIcon : nullptr;
  }
  char narrow[MAX_PATH] = {};
  WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, MAX_PATH, nullptr, nullptr);
  SHFILEINFOA narrowInfo{};
  return SHGetFileInfoA(narrow, 0, &narrowInfo, sizeof narrowInfo, flags) ? narrowInfo.hIcon : nullptr;
}
