/*
 * Shows small modal dialogs and records what happens to them. RunPage blocks in the dialog's own
 * message loop while PageProc writes each command, the window position and the final state into
 * the caller's PageLog, whose pointer travels in the dialog's user data. A page ends through a
 * push button, Esc or Return, or through a timer when nobody answers.
 */
#include "TestPages.h"

#include <algorithm>

#include "DialogState.h"
#include "TestSupport.h"

namespace {

const UINT kAfterShow = WM_APP + 1;
const UINT_PTR kGiveUpTimer = 1;

bool IsPushButton(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole. Other window classes use those bits differently, hence the class name test
  // too.
  const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(name, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

void End(HWND dialog, PageLog& log, INT_PTR result) {
  // Read first, while the controls still exist; once RunPage returns they are gone.
  log.finalState = DescribeDialogState(dialog);
  KillTimer(dialog, kGiveUpTimer);
  EndDialog(dialog, result);
}

INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Zero until WM_INITDIALOG has stored the pointer, which is why that case sets log itself.
  auto* log = reinterpret_cast<PageLog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      log = reinterpret_cast<PageLog*>(lParam);
      SetTimer(dialog, kGiveUpTimer, log->giveUpMs, nullptr);
      // Posted, not called, so it is handled only after WM_INITDIALOG has returned and the message
      // loop is fetching messages.
      PostMessageW(dialog, kAfterShow, 0, 0);
      return TRUE;
    case kAfterShow:
      GetWindowRect(dialog, &log->windowRect);
      if (log->afterShow) log->afterShow(dialog);
      return TRUE;
    case WM_TIMER:
      if (wParam == kGiveUpTimer) End(dialog, *log, -2);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Logged before any decision, so presses that mayEndWith refuses are counted as well.
      log->commands.emplace_back(id, code);
      // An automatic check box has already changed its state when BN_CLICKED arrives, so the new
      // state is read here; clearing the box disables button 1 again.
      if (log->enableNextWith && id == log->enableNextWith && code == BN_CLICKED)
        EnableWindow(GetDlgItem(dialog, 1), IsDlgButtonChecked(dialog, id) == BST_CHECKED);
      // Check boxes send BN_CLICKED too: a click on 1003 finds a control that is no push button,
      // and the page stays open.
      HWND control = GetDlgItem(dialog, id);
      // Esc and Return arrive without a control when the dialog has no such button.
      if (code == BN_CLICKED && (!control || IsPushButton(control)) &&
          (!log->mayEndWith || log->mayEndWith(dialog, id)))
        End(dialog, *log, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int PageLog::Count(int id, int code) const {
  return static_cast<int>(std::count(commands.begin(), commands.end(), std::make_pair(id, code)));
}

// Returns the id of the button that ended the page, -2 when the timer did, or -1 when Windows
// couldn't create the dialog. The log must outlive the call, which it does because the call is
// modal.
INT_PTR RunPage(const DialogTemplate& page, PageLog& log) {
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), page.Get(), nullptr, PageProc,
                                 reinterpret_cast<LPARAM>(&log));
}

DialogTemplate DestinationPage() {
  DialogTemplate page(L"Quellsafe Setup", 220, 80);
  page.Add(L"Static", L"&Destination:", 0xFFFF, 7, 9, 50, 8, kStatic)
      .Add(L"Edit", L"", 201, 60, 7, 150, 12, kEdit)
      .Add(L"Button", L"&Next >", 1, 100, 60, 50, 14, kDefault)
      .Add(L"Button", L"Cancel", 2, 160, 60, 50, 14, kPush);
  return page;
}

DialogTemplate AgreementPage() {
  DialogTemplate page(L"Quellsafe Setup", 220, 80);
  page.Add(L"Button", L"I &accept the Agreement.", 1003, 7, 40, 120, 10, kCheck)
      .Add(L"Button", L"&Next >", 1, 100, 60, 50, 14, kDefault | WS_DISABLED)
      .Add(L"Button", L"Cancel", 2, 160, 60, 50, 14, kPush);
  return page;
}

DialogTemplate FolderPage() {
  DialogTemplate page(L"Quellsafe Setup", 220, 80);
  page.Add(L"ListBox", L"", 1011, 7, 7, 100, 40, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP)
      .Add(L"ComboBox", L"", 1028, 115, 7, 95, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)
      .Add(L"Button", L"&Next >", 1, 100, 60, 50, 14, kDefault)
      .Add(L"Button", L"Cancel", 2, 160, 60, 50, 14, kPush);
  return page;
}

// Neither list has a sort style, so indexes follow the order of adding: Gamma is 2 and Green is 1.
// The combo box starts on Red, the list box with nothing selected.
void FillLists(HWND page) {
  for (const wchar_t* item : {L"Alpha", L"Beta", L"Gamma"})
    SendDlgItemMessageW(page, 1011, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  for (const wchar_t* item : {L"Red", L"Green"})
    SendDlgItemMessageW(page, 1028, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendDlgItemMessageW(page, 1028, CB_SETCURSEL, 0, 0);
}

int RunWizardForAnotherProcess(const std::wstring& reportPath) {
  PageLog destination, agreement, folder;
  agreement.enableNextWith = 1003;
  folder.afterShow = FillLists;
  std::wstring report;
  // Each page blocks until it ends, and a page that timed out only adds a line starting with -2
  // before the next one is shown.
  for (auto [page, log] :
       {std::pair{DestinationPage(), &destination}, {AgreementPage(), &agreement}, {FolderPage(), &folder}})
    report += std::to_wstring(RunPage(page, *log)) + L" " + log->finalState + L"\n";
  return WriteWholeFile(reportPath, report.data(), report.size() * sizeof(wchar_t)) ? 0 : 1;
}
