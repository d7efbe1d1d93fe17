#pragma once
// The component selection's say over each file and folder of the copy.
#include <windows.h>

// False when the file or folder belongs only to utilities that are not installed.
using CopyFilter = bool (*)(const wchar_t* destination, const wchar_t* source);
void SetCopyFilter(CopyFilter filter);
// True when no filter is installed or the filter keeps the entry.
bool PassesCopyFilter(const wchar_t* destination, const wchar_t* source);
