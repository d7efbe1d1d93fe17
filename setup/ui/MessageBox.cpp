#include "MessageBox.h"

#include "../foundation/LoggedMessageBox.h"
#include "../foundation/TextLayer.h"
#include "../localization/Translation.h"
#include "../app/SetupApp.h"

int SetupMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
  // A run that only checks (-C) shows no window: nobody may be there to answer it.
  if (g_setup.app && App().checkOnly) return LogUnshownMessageBox(text, title, flags);
  if (!Sys::IsNarrowPlatform() && TranslationReadsRightToLeft()) flags |= MB_RTLREADING | MB_RIGHT;
  return LoggedMessageBox(owner, text, title, flags);
}
