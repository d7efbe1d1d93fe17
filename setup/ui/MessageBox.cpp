#include "MessageBox.h"

#include "../foundation/TextLayer.h"
#include "../localization/Translation.h"

int SetupMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
  if (!Sys::IsNarrowPlatform()) {
    if (TranslationReadsRightToLeft()) flags |= MB_RTLREADING | MB_RIGHT;
    if (owner && !IsWindow(owner)) owner = GetDesktopWindow();
  }
  return Sys::MessageBoxW(owner, text, title, flags);
}
