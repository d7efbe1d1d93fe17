#include <windows.h>

#include "../foundation/DiagnosticLog.h"
#include "../foundation/LibrarySearch.h"
#include "../foundation/TextLayer.h"
#include "StartUp.h"

// The arguments are read through the text layer: the C runtime's wide command line is empty on the
// 95/98/Me family.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR, int) {
  const LibrarySearch search = RestrictLibrarySearch();
  Diag::Start(false);
  Diag::Line(L"Library search: %s", LibrarySearchName(search));
  if (PreloadedSystemLibraries() > 0)
    Diag::Line(L"Library search: %d system libraries loaded from the system folder ahead of their use",
               PreloadedSystemLibraries());
  const int exitCode = RunSetup(instance, previousInstance, Sys::CommandLineArguments());
  Diag::Stop();
  return exitCode;
}
