#include "Workers.h"

#include "../components/ProgramGroupContent.h"
#include "../components/WipeActions.h"
#include "../engine/CopyEngine.h"
#include "../foundation/FolderTree.h"
#include "../engine/ProgramGroup.h"
#include "../log/UninstallLog.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../localization/InstallTranslations.h"
#include "../resources/resource.h"
#include "ProductSettings.h"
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

void ShowRegistryFailure() {
  const wchar_t* text = LoadResourceString(g_setup.languageInstance, IDS_REGISTRY_FAILED, 0);
  WString withPoint;
  if (g_setup.errorPoint != 0) text = FormatW(withPoint, L"%s\nError point %d", text, g_setup.errorPoint);
  SetupMessageBox(nullptr, text, kSetupErrorTitle, kErrorBoxFlags);
}

// On an upgrade from another version the group may have moved: the group the earlier installation made goes. The
// log only names it: it is removed only inside the Programs folder, and the walk never enters a link.
void RemoveEarlierProgramGroup(const wchar_t* groupFolder) {
  const CSetupApp& app = App();
  wchar_t earlier[kPathChars];
  if (!app.upgrade || !app.versionChanged || !LogReadProgramGroup(app.uninstallLogPath, earlier, kPathChars)) return;
  if (lstrcmpiW(earlier, groupFolder) == 0) return;
  if (!IsInsideProgramsFolder(earlier, app.programsFolder)) {
    Diag::Line(L"Earlier program group %s: kept, it is not inside the Programs folder %s", earlier, app.programsFolder);
    return;
  }
  Diag::Line(L"Earlier program group %s: %s", earlier, RemoveFolderTree(earlier, true) ? L"removed" : L"not removed");
}

}  // namespace

void CopyWorker(HWND dialog) {
  SendWorkerResult(dialog, CopyAllFiles(dialog, WipeUtilityCopySteps()));
}

void RegistryWorker(HWND dialog) {
  ShowStatusLine(dialog, IDS_UPDATING_REGISTRY);
  ShowWindow(dialog, SW_SHOW);
  SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
  Sleep(kStepPauseMs);
  // The translations go in with the settings: their folder is a setting the installed programs read.
  if (!RegisterProductSettings(App().destinationFolder) || !InstallTranslations()) {
    ShowRegistryFailure();
    SendWorkerResult(dialog, false);
    return;
  }
  wchar_t groupFolder[kPathChars];
  if (!ProgramGroupPath(groupFolder)) {
    // A group whose path does not fit fails as the group step itself does.
    SetupMessageBox(g_setup.wizardOwner, LoadResourceString(g_setup.languageInstance, IDS_PROGRAM_GROUP_FAILED, 0),
                    kSetupErrorTitle, kErrorBoxFlags);
    SendWorkerResult(dialog, false);
    return;
  }
  RemoveEarlierProgramGroup(groupFolder);
  SendWorkerResult(dialog, CreateProgramGroup(dialog, groupFolder, CreateProgramGroupContent));
}
