#pragma once
// File calls of the copy engine. On NT, a call that fails on a drive path of 260 characters or more is
// repeated once with "\\?\" in front of that path.
#include <windows.h>

// Paths the copy walk can build; longer ones are refused rather than cut.
constexpr int kCopyPathChars = 1024;

namespace LongPath {

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security = nullptr);
BOOL DeleteFileW(LPCWSTR path);
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
BOOL RemoveDirectoryW(LPCWSTR path);
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);

}  // namespace LongPath
