#include <windows.h>

#include "../foundation/TextLayer.h"
#include "StartUp.h"

namespace {

// The command line after the program name. Read through the text layer: the C runtime's wide
// command line is empty on the 95/98/Me family.
const wchar_t* ArgumentsOfCommandLine() {
  const wchar_t* p = Sys::GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR, int) {
  return RunSetup(instance, previousInstance, ArgumentsOfCommandLine());
}
