#pragma once
// The shell's folder-selection dialog.
#include <windows.h>

// Lets the user pick a file-system folder, starting at `folder`; on OK the chosen path replaces `folder`
// (capacity MAX_PATH). False when the user cancelled or the dialog is not available.
bool PickFolder(HWND owner, const wchar_t* title, wchar_t* folder);
