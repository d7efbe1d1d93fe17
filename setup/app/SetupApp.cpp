#include "SetupApp.h"

#include "../components/ComponentRun.h"
#include "../components/UtilityCatalogue.h"
#include "../engine/FileVersion.h"
#include "../foundation/SystemLibrary.h"
#include "../foundation/TextLayer.h"
#include "../integration/IntegrationRun.h"
#include "../localization/Localization.h"
#include "../management/ServerAccount.h"
#include "../ui/ProgressDialogDisplay.h"
#include "RunSummary.h"
#include "SetupMessages.h"

namespace {

RunInputs* SetupRunInputs() { return g_setup.app; }
LocalizedRun* SetupLocalizedRun() { return g_setup.app; }
// Read at each use, so that the integration sees the settings as they stand; its installers run as the server
// account where the server gave one.
IntegrationRun SetupIntegrationRun() {
  const CSetupApp& app = *g_setup.app;
  return IntegrationRun{app.isWin2000OrLater, app.serverMode, app.serverComputer, app.mainProgramName,
                        RunAsServerAccount};
}

WizardRun* SetupWizardRun() { return g_setup.app; }

ComponentRun SetupComponentRun() {
  const CSetupApp& app = *g_setup.app;
  return ComponentRun{app.isWin9x, app.isWin2000OrLater, app.isWinXPOrLater, app.isVistaOrLater, app.mainProgramName};
}

// The engine, the localization, the system integration, the components and the wizard read the application
// object's settings; the engine shares the process-wide state and speaks through the setup's dialogs (the copy
// phase through its copy dialog), and the wizard's checks report into the run's summary, from before the first
// run on.
void BindEngine() {
  EngineContext& context = Engine();
  context.inputs = SetupRunInputs;
  context.shared = &g_setup;
  context.messages = &SetupMessages();
  context.progressDisplay = &ProgressDialogDisplay();
  BindLocalizedRun(SetupLocalizedRun);
  BindIntegrationRun(SetupIntegrationRun);
  BindWizardRun(SetupWizardRun, &RunSummaryReports());
  BindComponentRun(SetupComponentRun);
}

// The process's state, made bound: the binding takes only its address.
SetupState BoundSetupState() {
  BindEngine();
  return SetupState{};
}

// Windows Me can report itself as another 9x version to old programs: its kernel says 4.90.
bool KernelSaysWinMe() {
  wchar_t path[kPathChars];
  const UINT length = Sys::GetSystemDirectoryW(path, kPathChars);
  if (length == 0 || length + 14 >= static_cast<UINT>(kPathChars)) return false;
  lstrcpyW(path + length, L"\\kernel32.dll");
  wchar_t version[80];
  DWORD capacity = 80;
  if (!GetFileVersionString(path, version, &capacity, L"FileVersion", 0)) return false;
  return version[0] == L'4' && version[1] == L'.' && version[2] == L'9' && version[3] == L'0';
}

}  // namespace

SetupState g_setup = BoundSetupState();

CSetupApp::CSetupApp(const wchar_t* modulePath) {
  FillOsFlags();
  wchar_t path[kPathChars] = {};
  if (modulePath) lstrcpynW(path, modulePath, kPathChars);
  else Sys::GetModuleFileNameW(nullptr, path, kPathChars);
  // The source folder is the program's folder, with its trailing backslash.
  wchar_t* lastSlash = nullptr;
  for (wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/') lastSlash = p;
  if (lastSlash) lastSlash[1] = L'\0';
  lstrcpynW(sourceFolder, path, kPathChars);
}

CSetupApp::~CSetupApp() {
  ReleaseLocalization();
}

void CSetupApp::FillOsFlags() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  osMajorVersion = info.dwMajorVersion;
  isNT = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
  isWin9x = !isNT;
  const char letter = info.szCSDVersion[0] == ' ' ? info.szCSDVersion[1] : info.szCSDVersion[0];
  isWin95Gold = isWin9x && info.dwMajorVersion == 4 && info.dwMinorVersion == 0 && letter != 'C' && letter != 'B';
  isWin2000OrLater = isNT && info.dwMajorVersion >= 5;
  isWinXPOrLater = isNT && (info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion != 0));
  isVistaOrLater = isNT && info.dwMajorVersion >= 6;
  isWin98 = isWin9x && info.dwMajorVersion == 4 && info.dwMinorVersion == 10;
  isWin98SE = isWin98 && letter == 'A';
  isWinMe = isWin9x && info.dwMajorVersion == 4 && info.dwMinorVersion == 90;
  if (isWin9x && !isWinMe) isWinMe = KernelSaysWinMe();
}
