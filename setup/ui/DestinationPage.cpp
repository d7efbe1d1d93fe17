// The Choose Destination Location page.
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "DestinationCheck.h"
#include "DialogText.h"
#include "FolderPicker.h"
#include "PageButtons.h"
#include "PageRunner.h"
#include "ResourceStrings.h"
#include "WizardPages.h"
#include "WizardRun.h"

namespace {

void Browse(HWND page, WizardRun& run) {
  const wchar_t* title = LoadResourceString(Shared().languageInstance, IDS_SELECT_DIRECTORY, 0);
  wchar_t folder[kPathChars];
  lstrcpyW(folder, run.destinationFolder);
  if (!PickFolder(page, title, folder)) return;
  lstrcpyW(run.destinationFolder, folder);
  Sys::SetDlgItemTextW(page, IDC_DESTINATION, run.destinationFolder);
}

INT_PTR CALLBACK DestinationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  WizardRun& run = PageRun();
  switch (message) {
    case WM_INITDIALOG:
      FormatDialogItem(page, IDC_MAIN_TEXT, run.productName, run.productName);
      KeepLeftToRightReading(page, IDC_DESTINATION);
      Sys::SendMessageW(GetDlgItem(page, IDC_DESTINATION), EM_LIMITTEXT, kPathChars - 1, 0);
      Sys::SetDlgItemTextW(page, IDC_DESTINATION, run.destinationFolder);
      return FocusOnOpening(page);
    case WM_COMMAND: {
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      wchar_t typed[kPathChars] = {};
      switch (LOWORD(wParam)) {
        case IDC_BROWSE:
          Browse(page, run);
          return TRUE;
        case IDC_NEXT:
          Sys::GetDlgItemTextW(page, IDC_DESTINATION, typed, kPathChars);
          if (CheckDestination(typed)) {
            EndDialog(page, IDC_NEXT);
          } else {
            SetFocus(GetDlgItem(page, IDC_DESTINATION));
          }
          return TRUE;
        case IDC_BACK:
        case IDC_CANCEL:
          // What was typed is kept for the next visit (also when the user does not abort after all); it is
          // checked when the user goes on.
          Sys::GetDlgItemTextW(page, IDC_DESTINATION, typed, kPathChars);
          lstrcpyW(run.destinationFolder, typed);
          EndDialog(page, LOWORD(wParam));
          return TRUE;
        default:
          return EndOnPageButton(page, wParam);
      }
    }
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR RunDestinationPage(WizardRun& run) { return RunPage(run, IDD_DESTINATION, DestinationPageProc, 0); }
