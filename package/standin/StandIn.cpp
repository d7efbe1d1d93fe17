// A stand-in for one of the product's programs: it notes its name and command line in the journal
// ("<QS_JOURNAL_DIR or the temporary folder>\qs-journal.txt") so tests can see what was run.
#include <windows.h>

namespace {

// The journal folder with a trailing backslash; its length, or 0 when it cannot be had.
DWORD JournalFolder(wchar_t (&folder)[MAX_PATH]) {
  DWORD length = GetEnvironmentVariableW(L"QS_JOURNAL_DIR", folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH - 64) return 0;
  if (folder[length - 1] != L'\\') folder[length++] = L'\\';
  folder[length] = L'\0';
  return length;
}

// The file name of this program.
const wchar_t* SelfName(wchar_t (&self)[MAX_PATH]) {
  const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
  const wchar_t* name = self;
  for (DWORD i = 0; i < selfLength; ++i)
    if (self[i] == L'\\') name = self + i + 1;
  return name;
}

// A test asks a stand-in to end with another exit code by a file "qs-exit-<file name>" in the journal folder
// holding that code (the volume manager refusing "-AllowUninstall", for one).
int ExitCodeAsked() {
  wchar_t path[MAX_PATH];
  const DWORD length = JournalFolder(path);
  wchar_t self[MAX_PATH];
  const wchar_t* name = SelfName(self);
  if (length == 0 || length + 8 + lstrlenW(name) >= MAX_PATH) return 0;
  lstrcpyW(path + length, L"qs-exit-");
  lstrcatW(path, name);
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char text[16] = {};
  DWORD read = 0;
  ReadFile(file, text, sizeof text - 1, &read, nullptr);
  CloseHandle(file);
  int code = 0;
  for (const char* c = text; *c >= '0' && *c <= '9'; ++c) code = code * 10 + (*c - '0');
  return code;
}

void AppendJournalLine() {
  wchar_t folder[MAX_PATH];
  const DWORD length = JournalFolder(folder);
  if (length == 0) return;
  lstrcpyW(folder + length, L"qs-journal.txt");

  // Another program may hold the journal a moment (a test reading it, a stand-in started beside this one): the
  // line is not given up for that.
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 100; ++tries) {
    file = CreateFileW(folder, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
    Sleep(50);
  }
  if (file == INVALID_HANDLE_VALUE) return;
  wchar_t self[MAX_PATH];
  const wchar_t* name = SelfName(self);
  // One UTF-8 line: "<file name>|<command line>".
  char line[4096];
  int used = WideCharToMultiByte(CP_UTF8, 0, name, -1, line, sizeof line - 3, nullptr, nullptr);
  if (used > 0) {
    line[used - 1] = '|';
    const int more = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line + used, sizeof line - used - 2,
                                         nullptr, nullptr);
    used += more > 0 ? more - 1 : 0;
    line[used++] = '\n';
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(used), &written, nullptr);
  }
  CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  AppendJournalLine();
  return ExitCodeAsked();
}
