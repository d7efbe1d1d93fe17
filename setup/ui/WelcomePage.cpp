// The Welcome page (first installation or upgrade) with the choice of the user-interface language.
#include "../app/SetupApp.h"
#include "../foundation/TextLayer.h"
#include "../localization/LanguageChoice.h"
#include "../resources/resource.h"
#include "DialogText.h"
#include "PageButtons.h"
#include "PageRunner.h"
#include "WizardPages.h"

namespace {

constexpr wchar_t kDownloadListEntry[] = L"Download list...";
constexpr wchar_t kBuiltInLanguage[] = L"English";

// Where the entries of the language list begin, as filled when the page opened.
struct LanguageListLayout {
  int localCount = 0;          // entries 1..localCount are the local translations
  int downloadEntry = -1;      // position of "Download list...", or -1
  int firstDownloadable = -1;  // position of the first downloadable language, or -1
};

LanguageListLayout g_layout;

void FillLanguageList(HWND page, CSetupApp& app) {
  HWND list = GetDlgItem(page, IDC_LANGUAGE_LIST);
  const bool shown = app.languageIndex != -1;
  ShowWindow(GetDlgItem(page, IDC_LANGUAGE_LABEL), shown ? SW_SHOW : SW_HIDE);
  ShowWindow(list, shown ? SW_SHOW : SW_HIDE);
  g_layout = LanguageListLayout{};
  if (!shown) return;
  Sys::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kBuiltInLanguage));
  g_layout.localCount = LocalLanguageCount();
  for (int i = 0; i < g_layout.localCount; ++i)
    Sys::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LocalLanguageName(i)));
  if (!DownloadListFetched()) {
    if (app.isNT && DownloadOffered()) {
      g_layout.downloadEntry = g_layout.localCount + 1;
      Sys::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kDownloadListEntry));
    }
  } else if (DownloadableLanguageCount() > 0) {
    g_layout.firstDownloadable = g_layout.localCount + 1;
    for (int i = 0; i < DownloadableLanguageCount(); ++i)
      Sys::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DownloadableLanguageName(i)));
  }
  Sys::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(app.languageIndex), 0);
}

// Any notification of the list: a new local language shows the page again in it, a downloadable one is
// downloaded first, and the download entry fetches the list of downloadable languages.
void OnLanguageList(HWND page, CSetupApp& app) {
  HWND list = GetDlgItem(page, IDC_LANGUAGE_LIST);
  const int selected = static_cast<int>(Sys::SendMessageW(list, CB_GETCURSEL, 0, 0));
  if (selected < 0) return;
  if (selected == g_layout.downloadEntry) {
    Sys::SendMessageW(list, CB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    g_layout.downloadEntry = -1;
    FetchDownloadableLanguages();
    return;
  }
  if (g_layout.firstDownloadable >= 0 && selected >= g_layout.firstDownloadable) {
    SetPendingDownloadIndex(selected - g_layout.firstDownloadable);
    EndDialog(page, 13);
    return;
  }
  if (selected <= g_layout.localCount && selected != app.languageIndex) {
    SelectLanguage(app, selected);
    EndDialog(page, 12);
  }
}

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  CSetupApp& app = App();
  switch (message) {
    case WM_INITDIALOG:
      FormatDialogItem(page, IDC_MAIN_TEXT, app.setupTitle);
      if (app.upgrade) FormatDialogItem(page, IDC_UPGRADE_TEXT, app.productName);
      FillLanguageList(page, app);
      return FocusOnOpening(page);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_LANGUAGE_LIST) {
        OnLanguageList(page, app);
        return TRUE;
      }
      return EndOnPageButton(page, wParam);
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR RunWelcomePage(CSetupApp& app) {
  if (app.languageIndex == -1 && app.isNT && DownloadOffered()) app.languageIndex = 0;
  return RunPage(app, app.upgrade ? IDD_WELCOME_UPGRADE : IDD_WELCOME, WelcomePageProc, 0);
}
