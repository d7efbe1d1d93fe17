// A product library with the removal entry the uninstaller calls for a kind 25 record: it notes the program
// path it was given in "removed.txt" beside itself and returns its exit code, 0 for success.
#include <windows.h>

namespace {
HMODULE g_self = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) int WINAPI Remove(const wchar_t* programPath) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(g_self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  wchar_t* slash = path + length;
  while (slash > path && slash[-1] != L'\\') --slash;
  if (slash - path + 12 >= MAX_PATH) return 1;
  lstrcpyW(slash, L"removed.txt");
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, programPath, lstrlenW(programPath) * sizeof(wchar_t), &written, nullptr);
  CloseHandle(file);
  return 0;
}
