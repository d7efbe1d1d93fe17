#include "SystemIntegration.h"

#include "../engine/DistributionStage.h"
#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../log/UninstallLog.h"
#include "../log/records/CommandRecords.h"
#include "../log/records/RegistryRecords.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/RunProgram.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "AppInitEntry.h"
#include "ClassFilters.h"
#include "DriverService.h"
#include "IntegrationRun.h"
#include "platform/Wow64.h"

namespace {

constexpr wchar_t kResidentProgram[] = L"QSResident.exe";
constexpr wchar_t kBusDriverInstaller[] = L"insqsbus.exe";
constexpr wchar_t kBusDriverInf[] = L"qsbus.inf";
constexpr int kStatusLine = 202;
constexpr int kCommandChars = 1024;

void ShowStatus(HWND statusWindow, UINT textId) {
  if (!statusWindow) return;
  Sys::SetDlgItemTextW(statusWindow, kStatusLine, MessageText(textId, 0));
  ShowWindow(statusWindow, SW_SHOW);
}

// Starts a program of the install folder without waiting; false when it could not be started.
bool StartInstalledProgram(const wchar_t* name) {
  const RunInputs& run = Inputs();
  wchar_t command[kPathChars + 4];
  FormatToBufferF(command, kPathChars + 4, L"\"%s%s\"", run.destinationFolder, name);
  RunProgramOptions options;
  options.workingFolder = run.destinationFolder;
  DWORD error = 0;
  UniqueHandle process(RunProgram(command, options, &error));
  return process.Valid();
}

DriverServiceParams StartedKernelDriver(const wchar_t* name, const wchar_t* group, DWORD startType) {
  return DriverServiceParams{name, group, nullptr, startType, nullptr, nullptr, false, true, kServiceKernelDriver};
}

// The product's own installer puts the bus driver in; the uninstaller runs it again to take it out.
void InstallBusDriver() {
  wchar_t install[kCommandChars];
  wchar_t removal[MAX_PATH];
  if (!FormatBusDriverCommands(install, removal)) return;
  // In server mode the installer runs under the server's account, which may install drivers.
  DWORD exitCode = 0;
  Integration().runMachineCommand(install, &exitCode);
  RecordBusDriverRemoval(removal);
}

}  // namespace

bool FormatBusDriverCommands(wchar_t (&install)[1024], wchar_t (&removal)[MAX_PATH]) {
  const RunInputs& run = Inputs();
  const IntegrationRun integration = Integration();
  wchar_t inf[kPathChars];
  if (!DistributionFileToUse(kBusDriverInf, inf)) return false;
  // Quoted, so that it stays one argument: the short form has blanks too where the volume makes no short names.
  wchar_t shortInf[kPathChars];
  const DWORD shortLength = Sys::GetShortPathNameW(inf, shortInf, kPathChars);
  wchar_t infArgument[kPathChars + 2];
  FormatToBufferF(infArgument, kPathChars + 2, L"\"%s\"", shortLength > 0 && shortLength < kPathChars ? shortInf : inf);
  wchar_t server[kPathChars + 4] = L"";
  if (integration.serverMode) FormatToBufferF(server, kPathChars + 4, L" -R %s", integration.serverComputer);
  return FormatFits(install, kCommandChars, L"\"%s%s\" -i %s%s", run.destinationFolder, kBusDriverInstaller,
                    infArgument, server) &&
         FormatToBufferF(removal, MAX_PATH, L"\"%s%s\" -u%s", run.destinationFolder, kBusDriverInstaller, server) <
             kLogTextChars;
}

bool StartServicesStep() {
  if (!InstallDriverService(StartedKernelDriver(L"fsh", L"Filter", kStartBoot))) return false;
  if (Integration().isWin2000OrLater) {
    // The class filters take effect at the next start of Windows: a restart is always asked for.
    if (AddInputFilters()) {
      RecordInputFilters();
    } else {
      Diag::Line(L"Keyboard and mouse filters: not registered (a class key is missing or cannot be written)");
    }
    return false;
  }
  return InstallDriverService(StartedKernelDriver(L"qsdisk", L"Primary disk", kStartSystem)) &&
         InstallDriverService(StartedKernelDriver(L"mhk", L"TDI", kStartSystem));
}

int FinishSystemIntegration(HWND owner, HWND statusWindow) {
  const RunInputs& run = Inputs();
  const IntegrationRun integration = Integration();
  RunShared& shared = Shared();
  HCURSOR previousCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ShowStatus(statusWindow, IDS_INSTALL_DRIVERS);
  if (statusWindow) Sleep(1000);

  if (run.isNT && integration.isWin2000OrLater) {
    const bool wow64 = IsWow64();
    WowRedirectionGuard redirection(wow64);
    ShowStatus(statusWindow, IDS_REGISTER_ZAVUD);
    RegisterZavudModule(wow64);
    ShowStatus(statusWindow, IDS_BUS_DRIVER_WAIT);
    InstallBusDriver();
  }
  if (run.isNT && !run.upgrade) {
    ShowStatus(statusWindow, IDS_START_SERVICES);
    if (!StartServicesStep()) shared.rebootRequired = 1;
  }
  SetCursor(previousCursor);

  const bool restartPending = shared.rebootRequired > 0;
  if (!restartPending) StartInstalledProgram(kResidentProgram);
  if (restartPending || !MessageShown(MessageRule::NotWhenSilent)) return 1;

  const wchar_t* title = MessageText(IDS_SETUP_TITLE, 1);
  if (ShowMessage(owner, MessageText(IDS_LAUNCH_QUESTION, 0), title, kFinishQuestionFlags) == IDYES &&
      !StartInstalledProgram(integration.mainProgramName)) {
    ShowMessage(shared.wizardOwner, MessageText(IDS_LAUNCH_ERROR, 0), title, MB_OK | MB_ICONHAND);
  }
  return 1;
}
