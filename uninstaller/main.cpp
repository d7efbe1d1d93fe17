// QSUnInstall.exe "<full path of UnInstall.log>" [-S] [-Z]: removes what the setup recorded in the log.
#include <windows.h>

#include "UninstallRun.h"
#include "foundation/TextLayer.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  return RunUninstaller(instance, Sys::CommandLineArguments());
}
