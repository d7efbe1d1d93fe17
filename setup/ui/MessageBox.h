#pragma once
// The one message-box call of the setup.
#include <windows.h>

// Flag sets used throughout the setup.
constexpr UINT kErrorBoxFlags = MB_OK | MB_ICONHAND | MB_TOPMOST;             // 0x40010
constexpr UINT kQuestionBoxFlags = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;   // 0x40024
constexpr UINT kAbortQuestionFlags = kQuestionBoxFlags | MB_DEFBUTTON2;       // 0x40124
constexpr UINT kFinishQuestionFlags = MB_YESNO | MB_ICONEXCLAMATION;          // 0x34
constexpr UINT kPlainErrorFlags = MB_OK | MB_ICONHAND;                        // 0x10
constexpr UINT kOkCancelQuestionFlags = MB_OKCANCEL | MB_ICONQUESTION | MB_TOPMOST;  // 0x40021

// Returns the pressed button's id.
int SetupMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags);
