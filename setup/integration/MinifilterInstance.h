#pragma once
// The instance key of a file-system minifilter, which the filter manager reads to attach it.
#include <windows.h>

// "System\\CurrentControlSet\\services\\<name>\\Instances": "DefaultInstance" = name, and the subkey <name> with
// "Altitude" and "Flags". False when a key cannot be made or "DefaultInstance" cannot be written.
bool WriteMinifilterInstance(const wchar_t* name, const wchar_t* altitude, DWORD flags);
