#pragma once
// The setup's taskbar window: it carries the setup title while the wizard pages are on screen.
#include <windows.h>

extern const wchar_t kMainWindowClass[];  // "QSSetupWndClass"

bool RegisterMainWindowClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance, const wchar_t* title);
