#pragma once
// A message box whose text and answer go to the diagnostic log.
#include <windows.h>

// An owner that is no longer a window gives way to the desktop (not on the 95/98/Me family, as before).
// Returns the pressed button's id.
int LoggedMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags);

// A run in which nobody is asked (-Q, and -C, which only checks): no message box is shown; each is logged and answered with the answer that
// does not go on: OK where it is the only button, else No, Cancel or Abort.
void SetMessagesUnattended(bool unattended);
bool MessagesUnattended();
int UnattendedAnswer(UINT flags);
// Logs the message as LoggedMessageBox does and answers it as an unattended run does, showing nothing.
int LogUnaskedMessage(const wchar_t* text, const wchar_t* title, UINT flags);
