// The Welcome page (first installation or upgrade) with the choice of the user-interface language.
#include "../foundation/TextLayer.h"
#include "../localization/LanguageChoice.h"
#include "../resources/resource.h"
#include "DialogText.h"
#include "PageButtons.h"
#include "PageRunner.h"
#include "WizardPages.h"
#include "WizardRun.h"

namespace {

constexpr wchar_t kDownloadListEntry[] = L"Download list...";
constexpr wchar_t kBuiltInLanguage[] = L"English";

// Where the entries of the language list begin, as filled when the page opened.
struct LanguageListLayout {
  int localCount = 0;          // entries 1..localCount are the local translations
  int downloadEntry = -1;      // position of "Download list...", or -1
  int firstDownloadable = -1;  // position of the first downloadable language, or -1
};

void FillLanguageList(HWND page, const WizardRun& run, LanguageListLayout& layout) {
  HWND list = GetDlgItem(page, IDC_LANGUAGE_LIST);
  const bool shown = run.languageIndex != -1;
  ShowWindow(GetDlgItem(page, IDC_LANGUAGE_LABEL), shown ? SW_SHOW : SW_HIDE);
  ShowWindow(list, shown ? SW_SHOW : SW_HIDE);
  layout = LanguageListLayout{};
  if (!shown) return;
  Sys::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kBuiltInLanguage));
  layout.localCount = LocalLanguageCount();
  for (int i = 0; i < layout.localCount; ++i)
    Sys::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LocalLanguageName(i)));
  if (!DownloadListFetched()) {
    if (run.isNT && DownloadOffered()) {
      layout.downloadEntry = layout.localCount + 1;
      Sys::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kDownloadListEntry));
    }
  } else if (DownloadableLanguageCount() > 0) {
    layout.firstDownloadable = layout.localCount + 1;
    for (int i = 0; i < DownloadableLanguageCount(); ++i)
      Sys::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DownloadableLanguageName(i)));
  }
  Sys::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(run.languageIndex), 0);
}

// Any notification of the list: a new local language shows the page again in it, a downloadable one is
// downloaded first, and the download entry fetches the list of downloadable languages.
void OnLanguageList(HWND page, WizardRun& run, LanguageListLayout& layout) {
  HWND list = GetDlgItem(page, IDC_LANGUAGE_LIST);
  const int selected = static_cast<int>(Sys::SendMessageW(list, CB_GETCURSEL, 0, 0));
  if (selected < 0) return;
  if (selected == layout.downloadEntry) {
    Sys::SendMessageW(list, CB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    layout.downloadEntry = -1;
    FetchDownloadableLanguages();
    return;
  }
  if (layout.firstDownloadable >= 0 && selected >= layout.firstDownloadable) {
    run.position.pendingDownload = selected - layout.firstDownloadable;
    EndDialog(page, 13);
    return;
  }
  if (selected <= layout.localCount && selected != run.languageIndex) {
    SelectLanguage(run, selected);
    EndDialog(page, 12);
  }
}

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  WizardRun& run = PageRun();
  auto* layout = reinterpret_cast<LanguageListLayout*>(GetWindowLongPtrW(page, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      layout = reinterpret_cast<LanguageListLayout*>(lParam);
      SetWindowLongPtrW(page, DWLP_USER, lParam);
      FormatDialogItem(page, IDC_MAIN_TEXT, run.setupTitle);
      if (run.upgrade) FormatDialogItem(page, IDC_UPGRADE_TEXT, run.productName);
      FillLanguageList(page, run, *layout);
      return FocusOnOpening(page);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_LANGUAGE_LIST) {
        if (layout) OnLanguageList(page, run, *layout);
        return TRUE;
      }
      return EndOnPageButton(page, wParam);
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR RunWelcomePage(WizardRun& run) {
  if (run.languageIndex == -1 && run.isNT && DownloadOffered()) run.languageIndex = 0;
  // The list's layout, as the page fills it, for as long as the page is shown.
  LanguageListLayout layout;
  return RunPage(run, run.upgrade ? IDD_WELCOME_UPGRADE : IDD_WELCOME, WelcomePageProc,
                 reinterpret_cast<LPARAM>(&layout));
}
