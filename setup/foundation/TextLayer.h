#pragma once
// Wide-text wrappers over the system calls that take or return text. On the 95/98/Me family
// (GetVersion() >= 0x80000000) each converts to the ANSI code page and calls the narrow
// variant; on NT it calls the wide variant directly. Signatures are the wide ones.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

namespace Sys {

bool IsNarrowPlatform();
// How many narrow system calls this layer has made (diagnostics and tests).
long NarrowCallCount();

// Files and folders
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
DWORD GetFileAttributesW(LPCWSTR path);
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
// The attributes, times and size of a folder search entry, in the form GetFileAttributesExW gives them.
void AttributeDataFromFindData(const WIN32_FIND_DATAW& entry, WIN32_FILE_ATTRIBUTE_DATA* data);
// Attributes, times and size of one file or folder (no wildcards).
BOOL GetFileAttributesExW(LPCWSTR path, WIN32_FILE_ATTRIBUTE_DATA* data);
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
BOOL DeleteFileW(LPCWSTR path);
BOOL RemoveDirectoryW(LPCWSTR path);
// On the 95/98/Me family only plain moves are possible here (no delayed replacement).
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT capacity);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT capacity);
// The folder is created when missing.
DWORD GetTempPathW(DWORD capacity, LPWSTR buffer);
UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR buffer);
DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR buffer, DWORD capacity);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD capacity);
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD capacity);
HANDLE OpenSemaphoreW(DWORD access, BOOL inherit, LPCWSTR name);
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum, LPCWSTR name);

// Registry
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPWSTR className,
                   LPDWORD classChars, PFILETIME lastWrite);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD size);

// Processes and shell
BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                    LPSECURITY_ATTRIBUTES threadSecurity, BOOL inherit, DWORD flags, LPVOID environment,
                    LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info);
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show);
LPCWSTR GetCommandLineW();
// The command line after the program name (quoted or not) and the blanks that follow it.
LPCWSTR CommandLineArguments();
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD capacity);

// Windows and dialogs
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR buffer, int capacity);
int GetWindowTextLengthW(HWND window);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity);
LONG SetWindowLongW(HWND window, int index, LONG value);
LONG GetWindowLongW(HWND window, int index);
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND FindWindowW(LPCWSTR className, LPCWSTR title);
LRESULT DispatchMessageW(const MSG* message);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR title, UINT flags);
BOOL GetOpenFileNameW(LPOPENFILENAMEW request);
BOOL GetSaveFileNameW(LPOPENFILENAMEW request);
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity);

// Menus and drawing
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNew, LPCWSTR item);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size);
int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);

// Locale
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int capacity);
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int capacity);

}  // namespace Sys
