// Quellsafe-<version>.exe [setup switches...]: the release distribution in one file. Checks itself, unpacks the
// distribution into a new folder only administrators may change, runs setup.exe from there with the same
// switches and ends with its exit code.
#include <windows.h>

#include "../setup/foundation/LibrarySearch.h"
#include "../setup/foundation/TextLayer.h"
#include "SingleFileRun.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  // It may run from a downloads folder: a library planted beside it is never loaded.
  RestrictLibrarySearch();
  wchar_t self[MAX_PATH] = {};
  const DWORD selfLength = Sys::GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t windows[MAX_PATH] = {};
  const UINT windowsLength = Sys::GetWindowsDirectoryW(windows, MAX_PATH);
  if (selfLength == 0 || selfLength >= MAX_PATH || windowsLength == 0 || windowsLength >= MAX_PATH) return 0;
  return RunSingleFile(instance, self, windows, Sys::CommandLineArguments());
}
