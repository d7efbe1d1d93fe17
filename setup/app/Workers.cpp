#include "Workers.h"

#include <objbase.h>

#include "../engine/AppPaths.h"
#include "../engine/CopyEngine.h"
#include "../engine/InstalledProgramsEntry.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../management/ServerClient.h"
#include "../resources/resource.h"
#include "../ui/MessageBox.h"
#include "../ui/ProgressDialogs.h"
#include "../ui/ResourceStrings.h"
#include "SetupApp.h"

namespace {

constexpr wchar_t kSetupErrorTitle[] = L"Setup Error";
constexpr DWORD kStepPauseMs = 1000;

void ShowStatusLine(HWND dialog, UINT textId) {
  Sys::SetDlgItemTextW(dialog, IDC_STATUS_LINE, LoadResourceString(g_setup.languageInstance, textId, 0));
}

// The registry settings of the product: its entry among the installed programs and the main program's App Path.
bool WriteRegistrySettings() {
  const CSetupApp& app = App();
  wchar_t mainProgram[kPathChars];
  if (FormatToBufferF(mainProgram, kPathChars, L"%s%s", app.destinationFolder, app.mainProgramName) >= kPathChars - 1)
    return false;
  return WriteInstalledProgramsEntry(app.productName, app.destinationFolder, app.mainProgramName) &&
         RegisterAppPath(mainProgram, true);
}

void ShowRegistryFailure() {
  const wchar_t* text = LoadResourceString(g_setup.languageInstance, IDS_REGISTRY_FAILED, 0);
  WString withPoint;
  if (g_setup.errorPoint != 0) text = FormatW(withPoint, L"%s\nError point %d", text, g_setup.errorPoint);
  SetupMessageBox(nullptr, text, kSetupErrorTitle, kErrorBoxFlags);
}

// The program group comes into being here; its shortcuts are made by the component steps.
bool CreateProgramGroup(HWND dialog) {
  ShowStatusLine(dialog, IDS_CREATING_PROGRAM_GROUP);
  SetForegroundWindow(dialog);
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  Sleep(kStepPauseMs);
  const HRESULT com = CoInitialize(nullptr);
  if (com != S_OK && com != S_FALSE) {
    SetupMessageBox(nullptr, LoadResourceString(g_setup.languageInstance, IDS_COM_INIT_FAILED, 0), L"Setup error",
                    kErrorBoxFlags);
    return false;
  }
  CoUninitialize();
  return true;
}

}  // namespace

void CopyWorker(HWND dialog) {
  const CSetupApp& app = App();
  if (app.serverMode && app.serverComputer[0]) AcquireServerPrivilege(app.serverComputer);
  SendWorkerResult(dialog, CopyAllFiles(dialog));
}

void RegistryWorker(HWND dialog) {
  ShowStatusLine(dialog, IDS_UPDATING_REGISTRY);
  ShowWindow(dialog, SW_SHOW);
  SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
  Sleep(kStepPauseMs);
  if (!WriteRegistrySettings()) {
    ShowRegistryFailure();
    SendWorkerResult(dialog, false);
    return;
  }
  SendWorkerResult(dialog, CreateProgramGroup(dialog));
}
