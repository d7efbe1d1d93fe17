#pragma once
// System-wide reference counts of shared files ("SharedDLLs").
#include <windows.h>

constexpr DWORD kSharedCountError = 0xFFFFFFFF;

// The count stored for the file's full path (compared ignoring case); 0 when none; kSharedCountError when the key
// cannot be closed.
DWORD GetSharedCount(const wchar_t* path);
// count < 1 deletes the value, otherwise stores it. Returns count, or -1 on a registry error.
int SetSharedCount(const wchar_t* path, int count);
// The count stored for the file, looked up by its name; 0 when the key or the value is missing. False when the
// count cannot be read (the key cannot be opened, or the value is not a 4-byte number): the caller cannot tell
// who still uses the file.
bool ReadSharedCount(const wchar_t* path, DWORD* count);
