#include "SystemIntegration.h"

#include "../app/SetupApp.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/RunProgram.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../ui/MessageBox.h"
#include "../ui/ResourceStrings.h"
#include "BusDriverStep.h"
#include "Wow64.h"

namespace {

constexpr wchar_t kResidentProgram[] = L"QSResident.exe";
constexpr int kStatusLine = 202;

void ShowStatus(HWND statusWindow, UINT textId) {
  if (!statusWindow) return;
  Sys::SetDlgItemTextW(statusWindow, kStatusLine, LoadResourceString(g_setup.languageInstance, textId, 0));
  ShowWindow(statusWindow, SW_SHOW);
}

// Starts a program of the install folder without waiting; false when it could not be started.
bool StartInstalledProgram(const wchar_t* name) {
  const CSetupApp& app = App();
  wchar_t command[kPathChars + 4];
  FormatToBufferF(command, kPathChars + 4, L"\"%s%s\"", app.destinationFolder, name);
  RunProgramOptions options;
  options.workingFolder = app.destinationFolder;
  DWORD error = 0;
  UniqueHandle process(RunProgram(command, options, &error));
  return process.Valid();
}

}  // namespace

int FinishSystemIntegration(HWND owner, HWND statusWindow) {
  const CSetupApp& app = App();
  HCURSOR previousCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ShowStatus(statusWindow, IDS_INSTALL_DRIVERS);
  if (statusWindow) Sleep(1000);
  if (app.isWin2000OrLater) {
    WowRedirectionGuard redirection(IsWow64());
    InstallBusDriver();
  }
  SetCursor(previousCursor);

  const bool restartPending = g_setup.rebootRequired > 0;
  if (!restartPending) StartInstalledProgram(kResidentProgram);
  if (app.silent || restartPending) return 1;

  const wchar_t* title = LoadResourceString(g_setup.languageInstance, IDS_SETUP_TITLE, 1);
  if (SetupMessageBox(owner, LoadResourceString(g_setup.languageInstance, IDS_LAUNCH_QUESTION, 0), title,
                      kFinishQuestionFlags) == IDYES &&
      !StartInstalledProgram(app.mainProgramName)) {
    SetupMessageBox(g_setup.wizardOwner, LoadResourceString(g_setup.languageInstance, IDS_LAUNCH_ERROR, 0), title,
                    MB_OK | MB_ICONHAND);
  }
  return 1;
}
