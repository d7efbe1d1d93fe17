// QSUnInstall.exe "<full path of UnInstall.log>" [-S] [-Z]: removes what the setup recorded in the log.
#include <windows.h>

#include "UninstallRun.h"
#include "foundation/TextLayer.h"

namespace {

// The arguments after the program name (quoted or not).
const wchar_t* ArgumentsOfCommandLine() {
  const wchar_t* p = Sys::GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  return p;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) { return RunUninstaller(instance, ArgumentsOfCommandLine()); }
