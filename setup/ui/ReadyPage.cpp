// The ready page: the last page before the installation starts.
#include "../app/SetupApp.h"
#include "../resources/resource.h"
#include "DialogText.h"
#include "FreeSpaceCheck.h"
#include "PageButtons.h"
#include "MessageBox.h"
#include "PageRunner.h"
#include "ResourceStrings.h"
#include "Wizard.h"

namespace {

INT_PTR CALLBACK ReadyPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  CSetupApp& app = App();
  switch (message) {
    case WM_INITDIALOG:
      FormatDialogItem(page, IDC_READY_TEXT, app.productName);
      return FocusOnOpening(page);
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_NEXT:
          // An upgrade shows no destination page, whose Next checks the free space: Start does it here, and a
          // short drive keeps the page open.
          if (app.upgrade && !CheckFreeSpace(app.destinationFolder)) return TRUE;
          EndDialog(page, kPageNext);
          return TRUE;
        case IDC_BACK:
          EndDialog(page, kWizardBackFromFirstPage);
          return TRUE;
        case IDC_CANCEL: {
          const wchar_t* text = LoadResourceString(g_setup.languageInstance, IDS_ABORT_QUESTION_PAGE, 0);
          if (SetupMessageBox(page, text, app.setupTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            EndDialog(page, kPageCancel);
          return TRUE;
        }
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

int RunReadyPage() {
  CSetupApp& app = App();
  return static_cast<int>(RunPage(app, app.upgrade ? IDD_READY_UPGRADE : IDD_READY, ReadyPageProc, 0));
}
