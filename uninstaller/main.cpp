// QSUnInstall.exe "<full path of UnInstall.log>" [-S] [-Z]: removes what the setup recorded in the log.
#include <windows.h>

#include "UninstallRun.h"
#include "foundation/LibrarySearch.h"
#include "foundation/TextLayer.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  // It runs elevated from the Windows folder, or from the distribution for a rollback.
  RestrictLibrarySearch();
  return RunUninstaller(instance, Sys::CommandLineArguments());
}
