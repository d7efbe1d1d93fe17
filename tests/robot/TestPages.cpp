#include "TestPages.h"

#include <algorithm>

#include "DialogState.h"

namespace {

const UINT kAfterShow = WM_APP + 1;
const UINT_PTR kGiveUpTimer = 1;

bool IsPushButton(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(name, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

void End(HWND dialog, PageLog& log, INT_PTR result) {
  log.finalState = DescribeDialogState(dialog);
  KillTimer(dialog, kGiveUpTimer);
  EndDialog(dialog, result);
}

INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* log = reinterpret_cast<PageLog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      log = reinterpret_cast<PageLog*>(lParam);
      SetTimer(dialog, kGiveUpTimer, log->giveUpMs, nullptr);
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
      log->commands.emplace_back(id, code);
      if (log->enableNextWith && id == log->enableNextWith && code == BN_CLICKED)
        EnableWindow(GetDlgItem(dialog, 1), IsDlgButtonChecked(dialog, id) == BST_CHECKED);
      HWND control = GetDlgItem(dialog, id);
      // Esc and Return arrive without a control when the dialog has no such button.
      if (code == BN_CLICKED && (!control || IsPushButton(control)) &&
          (!log->mayEndWith || log->mayEndWith(dialog, id)))
        End(dialog, *log, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

int PageLog::Count(int id, int code) const {
  return static_cast<int>(std::count(commands.begin(), commands.end(), std::make_pair(id, code)));
}

INT_PTR RunPage(const DialogTemplate& page, PageLog& log) {
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), page.Get(), nullptr, PageProc,
                                 reinterpret_cast<LPARAM>(&log));
}
