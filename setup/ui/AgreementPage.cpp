// The agreement page: the license text, and the check box without which Next stays disabled.
#include "../engine/DistributionStage.h"
#include "../foundation/FormatW.h"
#include "../localization/Translation.h"
#include "../resources/resource.h"
#include "DialogText.h"
#include "LicenseText.h"
#include "MessageBox.h"
#include "PageButtons.h"
#include "PageRunner.h"
#include "WizardPages.h"
#include "WizardRun.h"

namespace {

constexpr wchar_t kLicenseFileName[] = L"License.txt";
// Posted to itself, so that the text is read once the page is on screen.
constexpr UINT kLoadTextMessage = WM_APP + 1;

// The window title keeps the text the common parts gave it: it holds the distribution's version text, which is
// never used as a format.
void LoadLicenseText(HWND page, const WizardRun& run) {
  HWND list = GetDlgItem(page, IDC_LINES);
  wchar_t first[kPathChars];
  const bool translated = TranslationActive() && run.languageIndex > 0 && TranslatedLicenseFile(first, kPathChars);
  // With a manifest, the agreement is the checked one of the stage, never one from the current folder.
  if (DistributionStaged()) {
    if ((translated || DistributionFileToUse(kLicenseFileName, first)) && FillFromTextFile(list, first)) return;
    SetupMessageBox(page, kLicenseFileName, L"Error in opening file", kErrorBoxFlags);
    return;
  }
  if (!translated) lstrcpyW(first, kLicenseFileName);
  if (FillFromTextFile(list, first)) return;
  // The setup's own folder, in case the current folder is another.
  wchar_t besideSetup[kPathChars];
  if (FormatFits(besideSetup, kPathChars, L"%s%s", run.sourceFolder, kLicenseFileName) &&
      FillFromTextFile(list, besideSetup))
    return;
  SetupMessageBox(page, kLicenseFileName, L"Error in opening file", kErrorBoxFlags);
}

void ShowAcceptance(HWND page, const WizardRun& run) {
  CheckDlgButton(page, IDC_ACCEPT, run.agreementAccepted ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(page, IDC_NEXT), run.agreementAccepted);
}

INT_PTR CALLBACK AgreementPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  WizardRun& run = PageRun();
  switch (message) {
    case WM_INITDIALOG:
      FormatDialogItem(page, IDC_HEADER_TITLE, run.productName);
      ShowAcceptance(page, run);
      PostMessageW(page, kLoadTextMessage, 0, 0);
      return FocusOnOpening(page, run.agreementAccepted ? IDC_NEXT : IDC_ACCEPT);
    case kLoadTextMessage:
      LoadLicenseText(page, run);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_ACCEPT && HIWORD(wParam) == BN_CLICKED) {
        run.agreementAccepted = IsChecked(page, IDC_ACCEPT);
        ShowAcceptance(page, run);
        return TRUE;
      }
      // Enter reaches Next even while it is disabled.
      if (LOWORD(wParam) == IDC_NEXT && !run.agreementAccepted) return TRUE;
      return EndOnPageButton(page, wParam);
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR RunAgreementPage(WizardRun& run) { return RunPage(run, run.agreementPageId, AgreementPageProc, 0); }
