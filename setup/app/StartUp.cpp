#include "StartUp.h"

#include "../ui/DefaultDestination.h"

#include <shlobj.h>

#include "../components/PreviousInstallation.h"
#include "../engine/DistributionStage.h"
#include "../engine/FileVersion.h"
#include "../log/RunningLogPlace.h"
#include "../engine/ShellFolderValues.h"
#include "../log/UninstallLog.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/LoggedMessageBox.h"
#include "../foundation/TextLayer.h"
#include "../localization/Localization.h"
#include "../localization/Translation.h"
#include "../management/ServerClient.h"
#include "../resources/resource.h"
#include "../platform/AdminCheck.h"
#include "../ui/MessageBox.h"
#include "../ui/ResourceStrings.h"
#include "CommandLine.h"
#include "DistributionIntegrity.h"
#include "log/ExitCode.h"
#include "LogSwitch.h"
#include "MainWindow.h"
#include "RunLoop.h"
#include "RunReport.h"
#include "RunSummary.h"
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
  ~ExitReport() {
    ReportExitCode(L"Setup", exitCode, app_.zeroSuccess);
    ReportRunSummary(app_, exitCode);
  }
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
  DetectPreviousInstallation(app, app);
  InstallExtraSwitches(app);
  if (!app.isWin9x) CollectTranslations(app);
  if (!app.upgrade) FormDefaultDestination(app, app.destinationFolder);
}

namespace {

// The distribution must carry the main program of this platform family. It is only read: on 95/98/Me the copy
// installs the 95 family's program under the main program's name (a medium or share may not be written, and a
// renamed distribution would give the next run on NT the 95 family's program). False when it is missing.
bool CheckPackage(const CSetupApp& app) {
  wchar_t path[kPathChars];
  if (!DistributionProgramPath(app, app.isWin9x ? kWin9xMainProgram : app.mainProgramName, path)) return false;
  const DWORD attributes = Sys::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The main program of this platform family is there; nothing is moved (the check of a run that changes nothing).
bool PackageProgramPresent(const CSetupApp& app) {
  wchar_t path[kPathChars];
  if (!DistributionProgramPath(app, app.isWin9x ? kWin9xMainProgram : app.mainProgramName, path)) return false;
  const DWORD attributes = Sys::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Where a first installation keeps its log until the install folder takes it. A run that only checks judges the
// folder when it is there, and makes nothing.
bool CheckRunningLogPlace(CSetupApp& app) {
  if (!app.checkOnly) {
    PrepareRunningLog(app.uninstallLogPath);
    return app.uninstallLogPath[0] != L'\0';
  }
  wchar_t folder[MAX_PATH];
  if (!RunningLogFolder(folder)) return false;
  if (Sys::GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) return true;  // made by the installation
  return PrepareRunningLogFolder(folder);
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
  ResetRunSummary();
  // Known before anything can show a window; the parser sets the rest of what -C means.
  app.checkOnly = CommandLineAsksCheckOnly(commandLine);
  // Nobody answers a run that only checks; -Q, read with the other switches, says the same.
  SetMessagesUnattended(app.checkOnly);

  PrepareApplication(app);
  ReportRunStart(app, commandLine);
  CaptureRunVersions(app);
  if (app.abortSetup) {
    NoteRunStop(RunStop::OtherProduct);
    return 0;
  }
  // Hashes the distribution while the window is made; judged below, before any of its files is used.
  DistributionIntegrityCheck integrity(app);
  if (!app.isWin9x) InitTranslationSupport(app);
  if (!previousInstance && !RegisterMainWindowClass(instance)) {
    NoteRunStop(RunStop::Window);
    return 0;
  }
  g_setup.mainWindow = CreateMainWindow(instance, app.setupTitle);
  if (!g_setup.mainWindow) {
    NoteRunStop(RunStop::Window);
    return 0;
  }
  g_setup.wizardOwner = g_setup.mainWindow;

  auto fail = [&app, &report]() { return report.exitCode = ShapeExitCode(0, g_setup.rebootRequired, app.zeroSuccess); };
  const bool accepted = !(commandLine && *commandLine) || ParseCommandLine(app, commandLine);
  ReportCheck(L"command line", accepted, RunStop::CommandLine);
  if (!accepted) return fail();
  ApplyLogSwitch(app);
  if (app.checkOnly) Diag::Line(L"Check only (-C): the checks of a silent installation; nothing is changed");
  // Before any file of the distribution is used, and before anything on this computer is changed.
  const bool intact = integrity.Finish();
  // No stage without the running log's folder: that refusal is the folder's, as it is for the log itself.
  const wchar_t* stagedFile = nullptr;
  ReportCheck(L"distribution", intact,
              StagedFault(&stagedFile) == StageFault::NoFolder ? RunStop::LogFolder : RunStop::Distribution);
  if (!intact) return fail();

  ShowWindow(g_setup.mainWindow, SW_SHOW);
  Sys::SetWindowTextW(g_setup.mainWindow, app.setupTitle);

  const bool packageFits = app.checkOnly ? PackageProgramPresent(app) : CheckPackage(app);
  ReportCheck(L"Windows version and family", packageFits, RunStop::WindowsVersion,
              app.isWin9x ? L"95/98/Me family" : L"NT family");
  if (!packageFits) {
    WString text;
    FormatW(text,
            L"This installation package does not support the version of Windows.\n"
            L"Please get the %s package that matches your system from the %s web site.",
            app.productName, app.makerName);
    SetupMessageBox(g_setup.wizardOwner, text.c_str(), kInstallErrorTitle, MB_OK | MB_ICONHAND);
    return fail();
  }
  // Server mode's rights come first: a user without them cannot make even the folder of the running log.
  if (!app.serverMode) ReportCheckNotNeeded(L"management server", L"no -R");
  bool rightsFromServer = false;  // a run that only checks: the installation would take them from the server
  if (app.serverMode) {
    // A run that only checks asks the server nothing: it connects, as the installation would, and hangs up.
    bool asked = true;
    const bool granted = app.checkOnly ? CheckServerReachable(app.serverComputer, &asked)
                                       : AcquireServerPrivilege(app.serverComputer);
    if (granted && !asked)
      ReportCheckNotNeeded(L"management server", L"this setup can manage services already");
    else
      ReportCheck(L"management server", granted, RunStop::Server, app.serverComputer);
    if (!granted) {
      WString text;
      FormatW(text, L"Error in setting of administrator privilege\nfor computer %s", app.serverComputer);
      SetupMessageBox(g_setup.wizardOwner, text.c_str(), kInstallErrorTitle, MB_OK | MB_ICONHAND);
      return fail();
    }
    rightsFromServer = app.checkOnly && asked;
  }
  // Until the install folder takes it, the log of a first installation is kept where only administrators can write
  // it: the uninstaller that a rollback starts runs as administrator and does what the log says. Its folder is made
  // only now, right before the first record, so that a setup stopped before it leaves no empty folder behind.
  const bool logPlaceUsable = app.upgrade || CheckRunningLogPlace(app);
  if (!app.upgrade) ReportCheck(L"uninstall log folder", logPlaceUsable, RunStop::LogFolder);
  if (!logPlaceUsable) {
    // The folder for the log of a first installation could not be made, or is not one only administrators change.
    wchar_t folder[MAX_PATH] = L"";
    RunningLogFolder(folder);
    if (!app.silent)
      SetupMessageBox(g_setup.wizardOwner, FormatResourceString(IDS_RUNNING_LOG_REFUSED, folder), kInstallErrorTitle,
                      MB_OK | MB_ICONHAND);
    return fail();
  }
  if (app.serverMode && !app.checkOnly) LogAddRecord(kLogKindServerComputer, app.serverComputer, 0);
  if (app.zeroSuccess && !app.checkOnly) LogAddRecord(kLogKindText, L"ZeroSuccess", 1);

  const bool isAdministrator = app.isWin9x || rightsFromServer || CheckAdministratorPrivileges();
  if (isAdministrator && !app.upgrade && !app.checkOnly) LogAddRecord(kLogKindAdminRequired, L"AdmPrivRequired", 0);
  ReportCheck(L"administrator rights", isAdministrator || app.skipAdminCheck, RunStop::Rights,
              rightsFromServer  ? L"the installation takes them from the management server"
              : isAdministrator ? nullptr
              : app.skipAdminCheck ? L"not an administrator; -A skips the check"
                                   : nullptr);
  if (!isAdministrator && !app.skipAdminCheck) {
    SetupMessageBox(g_setup.wizardOwner, FormatResourceString(IDS_ADMIN_REQUIRED, app.productName), app.setupTitle,
                    kErrorBoxFlags);
    return fail();
  }

  const HRESULT com = CoInitialize(nullptr);
  if (com != S_OK && com != S_FALSE) {
    NoteRunStop(RunStop::Com);
    SetupMessageBox(g_setup.wizardOwner, LoadResourceString(g_setup.languageInstance, IDS_COM_INIT_FAILED, 0),
                    L"Setup error", kErrorBoxFlags);
    return fail();
  }
  const int result = RunLoop();
  if (com == S_OK) CoUninitialize();
  return report.exitCode = ShapeExitCode(result, g_setup.rebootRequired, app.zeroSuccess);
}
