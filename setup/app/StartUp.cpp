#include "StartUp.h"

#include "DefaultDestination.h"

#include <shlobj.h>

#include "../components/PreviousInstallation.h"
#include "../engine/DistributionStage.h"
#include "../engine/FileVersion.h"
#include "../engine/RunningLogPlace.h"
#include "../engine/ShellFolderValues.h"
#include "../engine/UninstallLog.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../localization/Localization.h"
#include "../localization/Translation.h"
#include "../management/ServerClient.h"
#include "../resources/resource.h"
#include "../system/AdminCheck.h"
#include "../ui/MessageBox.h"
#include "../ui/ResourceStrings.h"
#include "CommandLine.h"
#include "DistributionIntegrity.h"
#include "ExitCode.h"
#include "LogSwitch.h"
#include "MainWindow.h"
#include "RunLoop.h"
#include "RunReport.h"
#include "SetupApp.h"
#include "UnstartedInstallation.h"

namespace {

const wchar_t kInstallErrorTitle[] = L"Quellsafe Install Error";
const wchar_t kWin9xMainProgram[] = L"QS8_W95.exe";

// Clears the process-wide state on every exit path, so the entry can run again in the same process.
// Tells the diagnostic log how the run ended, whichever exit path it took.
class ExitReport {
 public:
  explicit ExitReport(const CSetupApp& app) : app_(app) {}
  ~ExitReport() { ReportExitCode(L"Setup", exitCode, app_.zeroSuccess); }
  int exitCode = 0;

 private:
  const CSetupApp& app_;
};

// The stage of the distribution's files goes with the run, whichever way it ends.
class DistributionStageScope {
 public:
  // Before the translations are collected: only the language files and library the manifest names are read, and
  // only from the stage. They are staged while the start-up goes on; their first use waits.
  explicit DistributionStageScope(const CSetupApp& app) {
    static const wchar_t* const kStartUpFiles[] = {kTranslationLibraryPath, L"Translation\\"};
    StageInBackground(app.sourceFolder, kStartUpFiles, 2);
  }
  // The translation library is loaded from the stage: it lets go of it first.
  ~DistributionStageScope() {
    ReleaseLocalization();
    CloseDistributionStage();
  }
  DistributionStageScope(const DistributionStageScope&) = delete;
  DistributionStageScope& operator=(const DistributionStageScope&) = delete;
};

// Whatever way the run ends, a first installation that never began leaves nothing behind.
class UnstartedInstallationScope {
 public:
  UnstartedInstallationScope() = default;
  ~UnstartedInstallationScope() { DiscardUnstartedInstallation(); }
  UnstartedInstallationScope(const UnstartedInstallationScope&) = delete;
  UnstartedInstallationScope& operator=(const UnstartedInstallationScope&) = delete;
};

class StateScope {
 public:
  explicit StateScope(CSetupApp& app) {
    g_setup = SetupState{};
    g_setup.app = &app;
  }
  ~StateScope() {
    if (g_setup.mainWindow) DestroyWindow(g_setup.mainWindow);
    g_setup = SetupState{};
  }
};

// "<source folder>Program Files\<name>"; false when it does not fit a path buffer.
bool DistributionProgramPath(const CSetupApp& app, const wchar_t* name, wchar_t (&path)[kPathChars]) {
  return FormatFits(path, kPathChars, L"%sProgram Files\\%s", app.sourceFolder, name);
}

void LoadIdentity(CSetupApp& app) {
  lstrcpynW(app.setupTitle, LoadResourceString(g_setup.languageInstance, IDS_SETUP_TITLE, 0), kIdentityChars);
  lstrcpynW(app.makerName, LoadResourceString(g_setup.languageInstance, IDS_MAKER_NAME, 0), kIdentityChars);
  lstrcpynW(app.productName, LoadResourceString(g_setup.languageInstance, IDS_PRODUCT_NAME, 0), kIdentityChars);
  lstrcpynW(app.mainProgramName, LoadResourceString(g_setup.languageInstance, IDS_MAIN_PROGRAM, 0), kIdentityChars);
}

// " - v <FileVersion>" of the main program in the distribution, or nothing.
void FormTitleSuffix(CSetupApp& app) {
  wchar_t path[kPathChars], version[80];
  app.titleSuffix[0] = L'\0';
  if (!DistributionProgramPath(app, app.mainProgramName, path)) return;
  DWORD capacity = 80;
  if (GetFileVersionString(path, version, &capacity, L"FileVersion", 0))
    FormatToBufferF(app.titleSuffix, kPathChars, L" - v %s", version);
}

}  // namespace

void PrepareApplication(CSetupApp& app) {
  LoadIdentity(app);
  FormTitleSuffix(app);
  // Kept with a closing backslash: the program group's name is appended to it.
  GetProgramsFolder();
  // The default group; an upgrade of the same version takes over the earlier one's.
  lstrcpyW(app.programGroupName, app.productName);
  DetectPreviousInstallation(app);
  InstallExtraSwitches(app);
  if (!app.isWin9x) CollectTranslations(app);
  if (!app.upgrade) FormDefaultDestination(app, app.destinationFolder);
}

namespace {

// The distribution must carry the main program of this platform family; on 95/98/Me it is renamed
// into place. False when it is missing or cannot be put in place.
bool CheckPackage(const CSetupApp& app) {
  wchar_t path[kPathChars];
  if (app.isWin9x) {
    wchar_t target[kPathChars];
    if (!DistributionProgramPath(app, kWin9xMainProgram, path) ||
        !DistributionProgramPath(app, app.mainProgramName, target))
      return false;
    if (Sys::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return false;
    return Sys::MoveFileExW(path, target, MOVEFILE_REPLACE_EXISTING) != FALSE;
  }
  if (!DistributionProgramPath(app, app.mainProgramName, path)) return false;
  const DWORD attributes = Sys::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int RunSetup(HINSTANCE instance, HINSTANCE previousInstance, const wchar_t* commandLine, const wchar_t* modulePath) {
  CSetupApp app(modulePath);
  // Before the translations are collected, and gone last.
  DistributionStageScope stage(app);
  StateScope state(app);
  g_setup.languageInstance = instance;
  ExitReport report(app);
  UnstartedInstallationScope unstarted;

  PrepareApplication(app);
  ReportRunStart(app, commandLine);
  if (app.abortSetup) return 0;
  // Hashes the distribution while the window is made; judged below, before any of its files is used.
  DistributionIntegrityCheck integrity(app);
  if (!app.isWin9x) InitTranslationSupport(app);
  if (!previousInstance && !RegisterMainWindowClass(instance)) return 0;
  g_setup.mainWindow = CreateMainWindow(instance, app.setupTitle);
  if (!g_setup.mainWindow) return 0;
  g_setup.wizardOwner = g_setup.mainWindow;

  auto fail = [&app, &report]() { return report.exitCode = ShapeExitCode(0, g_setup.rebootRequired, app.zeroSuccess); };
  if (commandLine && *commandLine && !ParseCommandLine(app, commandLine)) return fail();
  ApplyLogSwitch(app);
  // Before any file of the distribution is used, and before anything on this computer is changed.
  if (!integrity.Finish()) return fail();

  ShowWindow(g_setup.mainWindow, SW_SHOW);
  Sys::SetWindowTextW(g_setup.mainWindow, app.setupTitle);

  if (!CheckPackage(app)) {
    WString text;
    FormatW(text,
            L"This installation package does not support the version of Windows.\n"
            L"Please get the %s package that matches your system from the %s web site.",
            app.productName, app.makerName);
    SetupMessageBox(g_setup.wizardOwner, text.c_str(), kInstallErrorTitle, MB_OK | MB_ICONHAND);
    return fail();
  }
  // Until the install folder takes it, the log of a first installation is kept where only administrators can write
  // it: the uninstaller that a rollback starts runs as administrator and does what the log says. Its folder is made
  // only now, right before the first record, so that a setup stopped before it leaves no empty folder behind.
  if (!app.upgrade) PrepareRunningLog(app.uninstallLogPath);
  if (!app.upgrade && !app.uninstallLogPath[0]) {
    // The folder for the log of a first installation could not be made, or is not one only administrators change.
    wchar_t folder[MAX_PATH] = L"";
    RunningLogFolder(folder);
    if (!app.silent)
      SetupMessageBox(g_setup.wizardOwner, FormatResourceString(IDS_RUNNING_LOG_REFUSED, folder), kInstallErrorTitle,
                      MB_OK | MB_ICONHAND);
    return fail();
  }
  if (app.serverMode) {
    if (!AcquireServerPrivilege(app.serverComputer)) {
      WString text;
      FormatW(text, L"Error in setting of administrator privilege\nfor computer %s", app.serverComputer);
      SetupMessageBox(g_setup.wizardOwner, text.c_str(), kInstallErrorTitle, MB_OK | MB_ICONHAND);
      return fail();
    }
    LogAddRecord(kLogKindServerComputer, app.serverComputer, 0);
  }
  if (app.zeroSuccess) LogAddRecord(kLogKindText, L"ZeroSuccess", 1);

  const bool isAdministrator = app.isWin9x || CheckAdministratorPrivileges();
  if (isAdministrator && !app.upgrade) LogAddRecord(kLogKindAdminRequired, L"AdmPrivRequired", 0);
  if (!isAdministrator && !app.skipAdminCheck) {
    SetupMessageBox(g_setup.wizardOwner, FormatResourceString(IDS_ADMIN_REQUIRED, app.productName), app.setupTitle,
                    kErrorBoxFlags);
    return fail();
  }

  const HRESULT com = CoInitialize(nullptr);
  if (com != S_OK && com != S_FALSE) {
    SetupMessageBox(g_setup.wizardOwner, LoadResourceString(g_setup.languageInstance, IDS_COM_INIT_FAILED, 0),
                    L"Setup error", kErrorBoxFlags);
    return fail();
  }
  const int result = RunLoop();
  if (com == S_OK) CoUninitialize();
  return report.exitCode = ShapeExitCode(result, g_setup.rebootRequired, app.zeroSuccess);
}
