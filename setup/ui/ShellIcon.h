#pragma once
// Icons the shell shows for files.
#include <windows.h>

// The shell's icon for the file: the large one (the default size) or the small one. The caller destroys it;
// nullptr when the shell has none.
HICON ShellFileIcon(const wchar_t* path, bool small);
