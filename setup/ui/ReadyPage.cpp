// The ready page: the last page before the installation starts.
#include "../resources/resource.h"
#include "DialogText.h"
#include "FreeSpaceCheck.h"
#include "PageButtons.h"
#include "MessageBox.h"
#include "PageRunner.h"
#include "ResourceStrings.h"
#include "Wizard.h"
#include "WizardRun.h"

namespace {

INT_PTR CALLBACK ReadyPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  WizardRun& run = PageRun();
  switch (message) {
    case WM_INITDIALOG:
      FormatDialogItem(page, IDC_READY_TEXT, run.productName);
      return FocusOnOpening(page);
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_NEXT:
          // An upgrade shows no destination page, whose Next checks the free space: Start does it here, and a
          // short drive keeps the page open.
          if (run.upgrade && !CheckFreeSpace(run.destinationFolder)) return TRUE;
          EndDialog(page, kPageNext);
          return TRUE;
        case IDC_BACK:
          EndDialog(page, kWizardBackFromFirstPage);
          return TRUE;
        case IDC_CANCEL: {
          const wchar_t* text = LoadResourceString(Shared().languageInstance, IDS_ABORT_QUESTION_PAGE, 0);
          if (SetupMessageBox(page, text, run.setupTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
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
  WizardRun& run = Wizard();
  return static_cast<int>(RunPage(run, run.upgrade ? IDD_READY_UPGRADE : IDD_READY, ReadyPageProc, 0));
}
