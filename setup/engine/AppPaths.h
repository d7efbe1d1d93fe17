#pragma once
// The "App Paths" entry of a program, under which the shell finds it by its file name.
#include <windows.h>

extern const wchar_t kAppPathsKey[];  // "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"

// install: writes the entry (default value = the program path, "Path" = its folder), also in the 64-bit
// view under WOW64; the first failing write ends it. Otherwise removes it from both views: true when the
// key is gone from each. A path without a folder part or without a file name fails.
bool RegisterAppPath(const wchar_t* programPath, bool install);
