#include "DialogText.h"

#include <cstdarg>

#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"

namespace {

void FormatWindowText(HWND window, va_list args) {
  if (!window) return;
  wchar_t format[kDialogTextChars];
  if (Sys::GetWindowTextW(window, format, kDialogTextChars) <= 0) return;
  wchar_t text[kDialogTextChars];
  FormatToBuffer(text, kDialogTextChars, format, args);
  Sys::SetWindowTextW(window, text);
}

}  // namespace

void FormatDialogItem(HWND dialog, int id, ...) {
  va_list args;
  va_start(args, id);
  FormatWindowText(GetDlgItem(dialog, id), args);
  va_end(args);
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void KeepLeftToRightReading(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  const LONG style = GetWindowLongW(control, GWL_EXSTYLE);
  LONG changed = style & ~WS_EX_RTLREADING;
  // An edit box reads its text in the direction of its own layout: it is laid out left to right itself, in its
  // mirrored place.
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  if (lstrcmpiW(className, L"Edit") == 0) changed &= ~WS_EX_LAYOUTRTL;
  if (changed == style) return;
  SetWindowLongW(control, GWL_EXSTYLE, changed);
  InvalidateRect(control, nullptr, TRUE);
}
