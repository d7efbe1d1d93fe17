#pragma once
// Records of the changes the uninstaller must undo.
#include <windows.h>

// Adds a record unless the same one is present. False when the record could not be stored.
bool LogAddRecord(DWORD kind, DWORD value, const wchar_t* text);
