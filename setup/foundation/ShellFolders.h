#pragma once
// Paths of the shell's special folders.
#include <windows.h>

// Fills path (capacity MAX_PATH) with the folder of the CSIDL value; false when the shell does not know it.
bool GetShellFolderPath(int csidl, wchar_t (&path)[MAX_PATH]);
