#include "Rollback.h"

#include <cwchar>

#include "../engine/DistributionStage.h"
#include "../log/RunningLogPlace.h"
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

namespace {

// Starts the uninstaller over the running log; INVALID_HANDLE_VALUE when it cannot be started.
HANDLE StartUninstaller(const wchar_t* uninstaller, bool wait, DWORD* exitCode) {
  const CSetupApp& app = App();
  // -R tells the uninstaller that it undoes an installation that did not finish: it asks nothing. A silent
  // installation is rolled back silently too.
  // A log moved by -L goes on in the same file.
  const bool movedLog = app.diagnosticLogPath[0] && lstrcmpiW(Diag::CurrentPath(), app.diagnosticLogPath) == 0;
  wchar_t command[3 * kPathChars + 24];
  FormatToBufferF(command, 3 * kPathChars + 24, L"\"%s\" %s%s%s%s -R%s", uninstaller, movedLog ? L"-L \"" : L"",
                  movedLog ? app.diagnosticLogPath : L"", movedLog ? L"\" " : L"", app.uninstallLogPath,
                  app.silent ? L" -S" : L"");
  Diag::Line(L"Rollback: running %s", command);
  RunProgramOptions options;
  // The staged uninstaller, which the setup waits for, works in the stage: the distribution's folder holds what anyone
  // put there. One that outlives the setup must not hold the stage, which goes with the setup.
  wchar_t stage[kPathChars];
  const bool staged = DistributionFileToUse(L"", stage) && _wcsnicmp(uninstaller, stage, lstrlenW(stage)) == 0;
  options.workingFolder = staged ? stage : app.sourceFolder;
  options.wait = wait;
  return RunProgram(command, options, exitCode);
}

}  // namespace

bool RunRollback() {
  CSetupApp& app = App();
  WaitForCopyWorker(kCopyWorkerStopWaitMs);

  // The distribution's uninstaller as the setup staged it once it was checked, never the file beside setup.exe.
  wchar_t distributionCopy[kPathChars] = L"";
  if (!DistributionFileToUse(kUninstallerName, distributionCopy))
    Diag::Line(L"Rollback: the distribution's uninstaller was not staged");
  wchar_t installed[kPathChars];
  const bool fromWindowsFolder = PlaceUninstaller() && InstalledUninstallerPath(installed);
  DWORD exitCode = 0;
  bool waited = !fromWindowsFolder;
  HANDLE process = StartUninstaller(fromWindowsFolder ? installed : distributionCopy, waited, &exitCode);
  if (process == INVALID_HANDLE_VALUE && fromWindowsFolder) {
    // The copy placed there came from an install folder whose copy failed (a cut file, say): the distribution
    // carries a sound one.
    Diag::Failure(L"Rollback: starting the uninstaller", installed, GetLastError());
    waited = true;
    process = StartUninstaller(distributionCopy, waited, &exitCode);
  }
  if (process == INVALID_HANDLE_VALUE) {
    Diag::Failure(L"Rollback: starting the uninstaller", distributionCopy, GetLastError());
    SetupMessageBox(g_setup.wizardOwner, LoadResourceString(g_setup.languageInstance, IDS_UNINSTALL_LAUNCH_ERROR, 0),
                    app.setupTitle, kErrorBoxFlags);
    return false;
  }
  UniqueHandle started(process);
  // The uninstaller removes the log once everything in it is undone; what it could not undo stays recorded.
  if (waited) {
    Diag::Line(L"Rollback: the uninstaller ended with exit code %lu", static_cast<unsigned long>(exitCode));
    RemoveRunningLogFolderIfEmpty();
  }
  return true;
}
