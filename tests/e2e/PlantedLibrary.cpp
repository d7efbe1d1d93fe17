// A library someone left beside setup.exe under the name of one that Windows loads by its bare name: when a
// program loads it, it notes that in "planted-loaded.txt" beside itself and refuses to load.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return FALSE;
  wchar_t* slash = path + length;
  while (slash > path && slash[-1] != L'\\') --slash;
  if (slash - path + 20 >= MAX_PATH) return FALSE;
  lstrcpyW(slash, L"planted-loaded.txt");
  HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
  return FALSE;
}
