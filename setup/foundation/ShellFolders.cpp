/*
 * Turns a CSIDL value into a folder path in two steps: the shell gives an item list, and the list
 * is turned into a path, through the narrow call and a conversion on narrow platforms.
 */
#include "ShellFolders.h"

#include <shlobj.h>

#include "TextLayer.h"

bool GetShellFolderPath(int csidl, wchar_t (&path)[MAX_PATH]) {
  // The item-list calls exist on every generation, unlike SHGetSpecialFolderPath.
  LPITEMIDLIST list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return false;
  bool found;
  if (Sys::IsNarrowPlatform()) {
    char narrow[MAX_PATH];
    found = SHGetPathFromIDListA(list, narrow) &&
            MultiByteToWideChar(CP_ACP, 0, narrow, -1, path, MAX_PATH) > 0;
  } else {
    found = SHGetPathFromIDListW(list, path) != FALSE;
  }
  // The list belongs to the shell's allocator and is freed whether or not a path was found.
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
    allocator->Free(list);
    allocator->Release();
  }
  return found;
}
