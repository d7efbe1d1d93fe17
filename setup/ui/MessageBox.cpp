#include "MessageBox.h"

#include "../foundation/LoggedMessageBox.h"
#include "../foundation/TextLayer.h"
#include "../localization/Translation.h"

int SetupMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
  if (!Sys::IsNarrowPlatform() && TranslationReadsRightToLeft()) flags |= MB_RTLREADING | MB_RIGHT;
  return LoggedMessageBox(owner, text, title, flags);
}

int RefusalMessageBox(bool silent, HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
  return silent ? LogUnaskedMessage(text, title, flags) : SetupMessageBox(owner, text, title, flags);
}
