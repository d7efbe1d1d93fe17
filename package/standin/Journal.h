#pragma once
// The journal the stand-ins write: "<QS_JOURNAL_DIR or the temporary folder>\qs-journal.txt", one UTF-8 line
// "<name>|<text>" for each thing a stand-in was asked to do, so tests can see what the setup ran or called.
#include <windows.h>

inline void AppendJournal(const wchar_t* name, const wchar_t* text) {
  wchar_t path[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"QS_JOURNAL_DIR", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) length = GetTempPathW(MAX_PATH, path);
  if (length == 0 || length >= MAX_PATH - 20) return;
  if (path[length - 1] != L'\\') path[length++] = L'\\';
  lstrcpyW(path + length, L"qs-journal.txt");
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char line[4096];
  int used = WideCharToMultiByte(CP_UTF8, 0, name, -1, line, sizeof line - 3, nullptr, nullptr);
  if (used > 0) {
    line[used - 1] = '|';
    const int more = WideCharToMultiByte(CP_UTF8, 0, text, -1, line + used, sizeof line - used - 2, nullptr, nullptr);
    used += more > 0 ? more - 1 : 0;
    line[used++] = '\n';
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(used), &written, nullptr);
  }
  CloseHandle(file);
}
