#include "Installation.h"

#include "../log/FileReplacement.h"
#include "../log/LogFileWrite.h"
#include "../log/PendingDeletion.h"
#include "../log/RunningLogPlace.h"
#include "../log/UninstallLog.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/OsVersion.h"
#include "../foundation/TextLayer.h"
#include "../management/ServerAccount.h"
#include "../management/ServerClient.h"
#include "../resources/resource.h"
#include "../platform/Restart.h"
#include "../integration/SystemIntegration.h"
#include "../ui/MessageBox.h"
#include "../ui/ProgressDialogs.h"
#include "../ui/ResourceStrings.h"
#include "log/InstallationMarks.h"
#include "RunReport.h"
#include "SetupApp.h"
#include "Workers.h"

namespace {

// The copy phase's dialog result as a run-loop result. A user who confirmed the termination question gets
// "cancelled"; a copy that failed by itself is a failure.
int CopyPhaseResult(INT_PTR dialogResult) {
  if (dialogResult == kDialogWorkerSucceeded) return 1;
  return g_setup.copyCancelRequested ? 4 : 0;
}

}  // namespace

int FinishWithRestart() {
  CSetupApp& app = App();
  if (g_setup.rebootRequired > 0 && !app.forceReboot) {
    if (app.silent) return 1;
    const wchar_t* title = LoadResourceString(g_setup.languageInstance, IDS_SETUP_TITLE, 1);
    if (SetupMessageBox(g_setup.wizardOwner, FormatResourceString(IDS_RESTART_QUESTION, app.productName), title,
                        kFinishQuestionFlags) != IDYES) {
      g_setup.rebootRequired = 0;
    }
  }
  if (g_setup.rebootRequired <= 0) return 1;
  if (app.isNT && app.serverMode && !EnableShutdownPrivilege(g_setup.wizardOwner, true)) {
    // The management server restarts the machine for us. Whether it heard us is not ours to act on.
    ReportRestartToServer(app.serverComputer);
    return 2;
  }
  if (RestartWindows(g_setup.wizardOwner, app.isNT ? 1 : 0, EWX_REBOOT)) g_setup.rebootRequired = 0;
  return 1;
}

namespace {

bool SamePath(const wchar_t* a, const wchar_t* b) { return lstrcmpiW(a, b) == 0; }

}  // namespace

bool InstalledUninstallerPath(wchar_t* path) {
  wchar_t windows[kPathChars];
  const UINT length = Sys::GetWindowsDirectoryW(windows, kPathChars);
  return length > 0 && length < kPathChars &&
         FormatFits(path, kPathChars, L"%s\\%s", windows, kUninstallerName);
}

bool PlaceUninstaller() {
  CSetupApp& app = App();
  wchar_t source[kPathChars];
  wchar_t target[kPathChars];
  bool placed = false;
  if (FormatFits(source, kPathChars, L"%s%s", app.destinationFolder, kUninstallerName) &&
      InstalledUninstallerPath(target)) {
    // Replaced whole: the earlier installation's uninstaller stays usable whenever this run stops.
    placed = ReplaceWithCopy(source, target);
    // An earlier removal may have queued the uninstaller there for deletion at the next restart.
    if (placed) CancelPendingDeletion(target);
  }
  wchar_t installedLog[kPathChars];
  if (!app.upgrade &&
      FormatFits(installedLog, kPathChars, L"%s%s", app.destinationFolder, kUninstallLogName) &&
      !SamePath(app.uninstallLogPath, installedLog) && CopyLogFile(app.uninstallLogPath, installedLog)) {
    wchar_t firstLog[kPathChars];
    lstrcpyW(firstLog, app.uninstallLogPath);
    SetLogPath(installedLog);
    Sys::DeleteFileW(firstLog);
    RemoveRunningLogFolderIfEmpty();
  }
  return placed;
}

int RunInstallation() {
  CSetupApp& app = App();
  wchar_t versionMark[kPathChars];
  FormatToBufferF(versionMark, kPathChars, L"%s %s", app.productName, kProductVersion);
  LogAddRecord(kLogKindPreviousVersion, versionMark, 0, true);
  ReportRunChoices(app);
  Diag::Line(L"Uninstall log: %s", app.uninstallLogPath);

  int copyResult;
  {
    Diag::Phase phase(L"copy");
    copyResult = CopyPhaseResult(RunCopyDialog(app.compactCopyDialog ? IDD_COPY_COMPACT : IDD_COPY_FULL, CopyWorker));
    phase.SetResult(copyResult == 1);
  }
  if (copyResult != 1) return copyResult;
  if (!PlaceUninstaller()) Diag::Line(L"The uninstaller could not be placed in the Windows folder");

  {
    Diag::Phase phase(L"registry");
    const bool registered = RunStatusDialog(RegistryWorker) == kDialogWorkerSucceeded;
    phase.SetResult(registered);
    if (!registered) return 0;
  }

  {
    Diag::Phase phase(L"system integration");
    FinishSystemIntegration(g_setup.wizardOwner, nullptr);
  }
  // The bus-driver installer was the last program to start under the server's account: its password goes now.
  ForgetServerPassword();
  MarkInstallationComplete();
  if (g_setup.rebootRequired > 0) Diag::Line(L"A restart is required to finish the installation");
  return FinishWithRestart();
}
