#pragma once
// The one message-box call of the setup.
#include <windows.h>

#include "../engine/EngineMessages.h"  // the flag sets

// Returns the pressed button's id.
int SetupMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags);
