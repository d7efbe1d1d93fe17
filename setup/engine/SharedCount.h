#pragma once
// System-wide reference counts of shared files ("SharedDLLs").
#include <windows.h>

constexpr DWORD kSharedCountError = 0xFFFFFFFF;

// The count stored for the file's full path (compared ignoring case); 0 when none; kSharedCountError when the key
// cannot be closed.
DWORD GetSharedCount(const wchar_t* path);
// count < 1 deletes the value, otherwise stores it. Returns count, or -1 on a registry error.
int SetSharedCount(const wchar_t* path, int count);
