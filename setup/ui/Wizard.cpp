#include "Wizard.h"

#include <windows.h>
#include <commctrl.h>

#include "../app/SetupApp.h"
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

namespace {

constexpr int kNoPendingDownload = -2;

// The page index survives between wizard runs of one process: Back on the ready page returns to the last page.
int g_pageIndex = 0;
bool g_wizardEntered = false;
int g_pendingDownload = kNoPendingDownload;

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

INT_PTR ShowPage(CSetupApp& app, WizardPage page) {
  switch (page) {
    case WizardPage::Welcome:
      return RunWelcomePage(app);
    case WizardPage::Agreement:
      return RunAgreementPage(app);
    case WizardPage::Destination:
      return RunDestinationPage(app);
    case WizardPage::ProgramFolder:
      return RunProgramFolderPage(app);
    case WizardPage::Utilities:
      return app.utilitiesPageHook ? app.utilitiesPageHook() : RunUtilitiesPage();
    case WizardPage::Done:
      break;
  }
  return kPageNext;
}

void LanguageDownloadWorker(HWND dialog) {
  Sys::SetDlgItemTextW(dialog, IDC_STATUS_LINE, LoadResourceString(g_setup.languageInstance, IDS_DOWNLOAD_WAIT, 0));
  SendWorkerResult(dialog, DownloadLanguage(App(), g_pendingDownload));
}

bool ConfirmAbort(const CSetupApp& app) {
  const wchar_t* text = LoadResourceString(g_setup.languageInstance, IDS_ABORT_QUESTION, 0);
  return SetupMessageBox(g_setup.wizardOwner, text, app.setupTitle, kAbortQuestionFlags) == IDYES;
}

}  // namespace

int PendingDownloadIndex() { return g_pendingDownload; }

void SetPendingDownloadIndex(int position) { g_pendingDownload = position; }

int RunWizard() {
  CSetupApp& app = App();
  if (app.silent) return CheckDestination(nullptr) ? kPageNext : 0;
  if (g_wizardEntered && g_pageIndex > 0) --g_pageIndex;
  g_wizardEntered = true;
  InitCommonControlsFor(ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS);
  bool forward = true;
  for (;;) {
    g_pendingDownload = kNoPendingDownload;
    const WizardPage page = PageAt(g_pageIndex, app.upgrade);
    if (page == WizardPage::Done) return kPageNext;
    const INT_PTR result = ShowPage(app, page);
    if (page == WizardPage::Agreement && result == kPageNotShown) {
      // No agreement to show: the page is skipped in the direction the user is going.
      g_pageIndex = forward ? g_pageIndex + 1 : 0;
      continue;
    }
    switch (result) {
      case kPageNext:
        ++g_pageIndex;
        forward = true;
        break;
      case kPageCancel:
        if (ConfirmAbort(app)) return 4;
        break;
      case kPageBack:
        forward = false;
        if (g_pageIndex <= 0) return kWizardBackFromFirstPage;
        --g_pageIndex;
        break;
      case kPageShowAgain:
        break;
      case kPageDownloadLanguage:
        RunStatusDialog(LanguageDownloadWorker);
        break;
      default:
        SetupMessageBox(g_setup.wizardOwner, L"Undefined dilogue value", L"Setup Error", kErrorBoxFlags);
        return 0;
    }
  }
}
