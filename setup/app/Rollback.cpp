#include "Rollback.h"

#include "../engine/RunningLogPlace.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/RunProgram.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../ui/MessageBox.h"
#include "../ui/ProgressDialogs.h"
#include "../ui/ResourceStrings.h"
#include "Installation.h"
#include "SetupApp.h"

namespace {

// A cancelled copy dialog ends at once; the copy worker stops at its next poll. The uninstaller must not race it.
constexpr DWORD kCopyWorkerStopWaitMs = 120000;

}  // namespace

bool RunRollback() {
  CSetupApp& app = App();
  WaitForCopyWorker(kCopyWorkerStopWaitMs);

  const bool fromWindowsFolder = PlaceUninstaller();
  wchar_t uninstaller[kPathChars];
  if (fromWindowsFolder) {
    if (!InstalledUninstallerPath(uninstaller)) return false;
  } else {
    FormatToBufferF(uninstaller, kPathChars, L"%s%s", app.sourceFolder, kUninstallerName);
  }
  // -R tells the uninstaller that it undoes an installation that did not finish: it asks nothing. A silent
  // installation is rolled back silently too.
  wchar_t command[2 * kPathChars + 16];
  FormatToBufferF(command, 2 * kPathChars + 16, L"\"%s\" %s -R%s", uninstaller, app.uninstallLogPath,
                  app.silent ? L" -S" : L"");
  Diag::Line(L"Rollback: running %s", command);
  RunProgramOptions options;
  options.workingFolder = app.sourceFolder;
  options.wait = !fromWindowsFolder;
  DWORD exitCode = 0;
  HANDLE process = RunProgram(command, options, &exitCode);
  if (process == INVALID_HANDLE_VALUE) {
    Diag::Failure(L"Rollback: starting the uninstaller", uninstaller, GetLastError());
    SetupMessageBox(g_setup.wizardOwner, LoadResourceString(g_setup.languageInstance, IDS_UNINSTALL_LAUNCH_ERROR, 0),
                    app.setupTitle, kErrorBoxFlags);
    return false;
  }
  UniqueHandle started(process);
  // The uninstaller removes the log once everything in it is undone; what it could not undo stays recorded.
  if (options.wait) {
    Diag::Line(L"Rollback: the uninstaller ended with exit code %lu", static_cast<unsigned long>(exitCode));
    RemoveRunningLogFolderIfEmpty();
  }
  return true;
}
