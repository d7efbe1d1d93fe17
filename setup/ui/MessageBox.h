#pragma once
// The one message-box call of the setup.
#include <windows.h>

#include "../log/EngineMessages.h"  // the flag sets

// Returns the pressed button's id.
int SetupMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags);
// The refusals of the setup's own checks (free space, the distribution's integrity): a silent run is one a
// deployment tool started, so nobody would answer; there the message only goes to the diagnostic log.
int RefusalMessageBox(bool silent, HWND owner, const wchar_t* text, const wchar_t* title, UINT flags);
