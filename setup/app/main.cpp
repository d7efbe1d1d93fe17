#include <windows.h>

#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/LibrarySearch.h"
#include "../foundation/TextLayer.h"
#include "CleanRoom.h"
#include "StartUp.h"

// The arguments are read through the text layer: the C runtime's wide command line is empty on the
// 95/98/Me family.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR, int) {
  const LibrarySearch search = RestrictLibrarySearch(StartUpLibraryLookup());
  const wchar_t* arguments = Sys::CommandLineArguments();
  // A copy this program started in its stage is told where the distribution is; anyone else's marker is refused.
  wchar_t markedSource[kPathChars] = L"";
  const bool marked = TakeStageMarker(&arguments, markedSource);
  wchar_t module[kPathChars] = L"";
  const DWORD moduleLength = Sys::GetModuleFileNameW(nullptr, module, kPathChars);
  const wchar_t* refusal = nullptr;
  const bool staged = marked && moduleLength > 0 && moduleLength < kPathChars && RunsFromStage(module, &refusal);
  // The staged run's lines go on in the log of the run that started it.
  Diag::Start(staged);
  Diag::Line(L"Library search: %s", LibrarySearchName(search));
  if (PreloadedSystemLibraries() > 0)
    Diag::Line(L"Library search: %d system libraries loaded from the system folder ahead of their use",
               PreloadedSystemLibraries());
  wchar_t sourceProgram[kPathChars] = L"";
  if (staged) {
    Diag::Line(L"Library search: this run is the copy staged at %s; the distribution is %s", module, markedSource);
    FormatFits(sourceProgram, kPathChars, L"%ssetup.exe", markedSource);
  } else if (marked) {
    Diag::Line(L"Command line: the stage marker for %s is refused (%s); it is ignored", markedSource,
               refusal ? refusal : L"the program's path is unknown");
  }
  int exitCode = 0;
  if (!staged && search != LibrarySearch::SystemFolderOnly && RunFromStage(arguments, &exitCode)) {
    Diag::Stop();
    return exitCode;
  }
  exitCode = RunSetup(instance, previousInstance, arguments, staged ? sourceProgram : nullptr);
  Diag::Stop();
  return exitCode;
}
