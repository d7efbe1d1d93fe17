#pragma once
// A message box whose text and answer go to the diagnostic log.
#include <windows.h>

// An owner that is no longer a window gives way to the desktop (not on the 95/98/Me family, as before).
// Returns the pressed button's id.
int LoggedMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags);

// The message of a run in which nobody answers: its text goes to the diagnostic log, nothing is shown, and the
// answer is the one that gives up (OK, Cancel, No or Abort).
int LogUnshownMessageBox(const wchar_t* text, const wchar_t* title, UINT flags);
