#pragma once
// Ending the Windows session after an installation that needs a restart.
#include <windows.h>

// Enables SeShutdownPrivilege for this process once. Unless quiet, failures show "Shutdown error".
bool EnableShutdownPrivilege(HWND owner, bool quiet);
// flags 0 logs off (enablePrivilege ignored). Otherwise enablePrivilege -1 or -2 means "on NT only"; any other
// non-zero value enables the privilege first. True when ExitWindowsEx accepted the request.
bool RestartWindows(HWND owner, int enablePrivilege, UINT flags);
