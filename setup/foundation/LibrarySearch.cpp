/*
 * Narrows the folders searched for libraries, trying the strongest call first and falling back to
 * the weaker one when it is absent or fails.
 */
#include "LibrarySearch.h"

#include "SystemLibrary.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

LibrarySearch RestrictLibrarySearch() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
  // kernel32.dll is mapped in every Win32 process, so its handle needs neither loading nor
  // release.
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto setDefault = LibraryEntry<SetDefaultDllDirectoriesFn>(kernel, "SetDefaultDllDirectories");
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return LibrarySearch::SystemFolderOnly;
  const auto setDirectory = LibraryEntry<SetDllDirectoryFn>(kernel, "SetDllDirectoryW");
  if (setDirectory && setDirectory(L"")) return LibrarySearch::CurrentFolderDropped;
  return LibrarySearch::Unrestricted;
}

const wchar_t* LibrarySearchName(LibrarySearch search) {
  switch (search) {
    case LibrarySearch::SystemFolderOnly:
      return L"the system folder only";
    case LibrarySearch::CurrentFolderDropped:
      return L"without the current folder";
    // Breaks to the final return, which also answers for a value outside the enum.
    case LibrarySearch::Unrestricted:
      break;
  }
  return L"unrestricted (this Windows cannot restrict it)";
}
