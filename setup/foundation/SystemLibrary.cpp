/*
 * Builds the full path of a system library and loads it, through the narrow call where the
 * platform needs it.
 */
#include "SystemLibrary.h"

#include "TextLayer.h"

UniqueModule LoadSystemLibrary(const wchar_t* fileName) {
  wchar_t path[MAX_PATH];
  const UINT length = Sys::GetSystemDirectoryW(path, MAX_PATH);
  const int nameLength = lstrlenW(fileName);
  // Counts the backslash; >= keeps a place for the terminator. An over-long path is refused, never
  // cut.
  if (length == 0 || length + 1 + nameLength >= MAX_PATH) return UniqueModule();
  path[length] = L'\\';
  lstrcpynW(path + length + 1, fileName, MAX_PATH - length - 1);
  if (Sys::IsNarrowPlatform()) {
    char narrow[MAX_PATH];
    if (!WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, MAX_PATH, nullptr, nullptr)) return UniqueModule();
    return UniqueModule(LoadLibraryA(narrow));
  }
  return UniqueModule(LoadLibraryW(path));
}
