#pragma once
// The system's own description of an error code.
#include <windows.h>

// Writes the description (without its trailing line break) into out; "Error %u" when the system has none.
void SystemErrorText(DWORD error, wchar_t* out, int capacity);
