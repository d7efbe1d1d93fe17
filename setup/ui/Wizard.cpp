#include "Wizard.h"

#include <windows.h>
#include <commctrl.h>

#include "../foundation/TextLayer.h"
#include "../localization/LanguageChoice.h"
#include "../resources/resource.h"
#include "../platform/ComCtl32Dll.h"
#include "DestinationCheck.h"
#include "MessageBox.h"
#include "PageRunner.h"
#include "ProgressDialogs.h"
#include "ResourceStrings.h"
#include "WizardPages.h"
#include "WizardRun.h"

namespace {

enum class WizardPage { Welcome, Agreement, Destination, ProgramFolder, Utilities, Done };

WizardPage PageAt(int index, bool upgrade) {
  static const WizardPage kFirstInstallation[] = {WizardPage::Welcome, WizardPage::Agreement,
                                                  WizardPage::Destination, WizardPage::ProgramFolder,
                                                  WizardPage::Utilities};
  static const WizardPage kUpgrade[] = {WizardPage::Welcome, WizardPage::Agreement, WizardPage::Utilities};
  if (index < 0) index = 0;
  if (upgrade) return index < 3 ? kUpgrade[index] : WizardPage::Done;
  return index < 5 ? kFirstInstallation[index] : WizardPage::Done;
}

INT_PTR ShowPage(WizardRun& run, WizardPage page) {
  switch (page) {
    case WizardPage::Welcome:
      return RunWelcomePage(run);
    case WizardPage::Agreement:
      return RunAgreementPage(run);
    case WizardPage::Destination:
      return RunDestinationPage(run);
    case WizardPage::ProgramFolder:
      return RunProgramFolderPage(run);
    case WizardPage::Utilities:
      return run.utilitiesPageHook ? run.utilitiesPageHook() : RunUtilitiesPage();
    case WizardPage::Done:
      break;
  }
  return kPageNext;
}

void LanguageDownloadWorker(HWND dialog) {
  WizardRun& run = Wizard();
  Sys::SetDlgItemTextW(dialog, IDC_STATUS_LINE, LoadResourceString(Shared().languageInstance, IDS_DOWNLOAD_WAIT, 0));
  SendWorkerResult(dialog, DownloadLanguage(run, run.position.pendingDownload));
}

bool ConfirmAbort(const WizardRun& run) {
  const wchar_t* text = LoadResourceString(Shared().languageInstance, IDS_ABORT_QUESTION, 0);
  return SetupMessageBox(Shared().wizardOwner, text, run.setupTitle, kAbortQuestionFlags) == IDYES;
}

}  // namespace

int RunWizard() {
  WizardRun& run = Wizard();
  if (run.silent) return CheckDestination(nullptr) ? kPageNext : 0;
  // The position survives between the wizard's runs: Back on the ready page returns to the last page.
  WizardPosition& position = run.position;
  if (position.entered && position.pageIndex > 0) --position.pageIndex;
  position.entered = true;
  InitCommonControlsFor(ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS);
  bool forward = true;
  for (;;) {
    position.pendingDownload = WizardPosition::kNoPendingDownload;
    const WizardPage page = PageAt(position.pageIndex, run.upgrade);
    if (page == WizardPage::Done) return kPageNext;
    const INT_PTR result = ShowPage(run, page);
    if (page == WizardPage::Agreement && result == kPageNotShown) {
      // No agreement to show: the page is skipped in the direction the user is going.
      position.pageIndex = forward ? position.pageIndex + 1 : 0;
      continue;
    }
    switch (result) {
      case kPageNext:
        ++position.pageIndex;
        forward = true;
        break;
      case kPageCancel:
        if (ConfirmAbort(run)) return 4;
        break;
      case kPageBack:
        forward = false;
        if (position.pageIndex <= 0) return kWizardBackFromFirstPage;
        --position.pageIndex;
        break;
      case kPageShowAgain:
        break;
      case kPageDownloadLanguage:
        RunStatusDialog(LanguageDownloadWorker);
        break;
      default:
        SetupMessageBox(Shared().wizardOwner, L"Undefined dilogue value", L"Setup Error", kErrorBoxFlags);
        return 0;
    }
  }
}
