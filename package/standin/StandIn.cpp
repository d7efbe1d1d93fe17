// A stand-in for one of the product's programs: it notes its name and command line in the journal
// ("<QS_JOURNAL_DIR or the temporary folder>\qs-journal.txt") so tests can see what was run.
#include <windows.h>

namespace {

void AppendJournalLine() {
  wchar_t folder[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"QS_JOURNAL_DIR", folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH - 20) return;
  if (folder[length - 1] != L'\\') folder[length++] = L'\\';
  lstrcpyW(folder + length, L"qs-journal.txt");

  HANDLE file = CreateFileW(folder, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  wchar_t self[MAX_PATH];
  const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
  const wchar_t* name = self;
  for (DWORD i = 0; i < selfLength; ++i)
    if (self[i] == L'\\') name = self + i + 1;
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
  return 0;
}
