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

void FormatDialogTitle(HWND dialog, ...) {
  va_list args;
  va_start(args, dialog);
  FormatWindowText(dialog, args);
  va_end(args);
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
