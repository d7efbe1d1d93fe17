#pragma once
// One run of the uninstaller, from its arguments to its exit code.
#include <windows.h>

// Exit codes, as the setup gives them: 1 removed, 0 failed, 3 removed with a restart needed, 4 cancelled by the
// user; with -Z or the log's "ZeroSuccess" note 0 and 1 change places.
int RunUninstaller(HINSTANCE instance, const wchar_t* arguments);
