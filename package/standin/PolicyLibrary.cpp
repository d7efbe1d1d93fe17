// The stand-in of the wipe utility's policy library "qsgpupdt.dll": "Add" and "Remove" take the task manager's
// path and answer 0 on success, "Refresh" answers non-zero (the policy took effect at once). Each call is noted in
// the journal.
#include <windows.h>

#include "Journal.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" __declspec(dllexport) int WINAPI Add(const wchar_t* programPath) {
  wchar_t text[MAX_PATH + 8];
  wsprintfW(text, L"Add %.259s", programPath ? programPath : L"");
  AppendJournal(L"qsgpupdt.dll", text);
  return programPath && *programPath ? 0 : 1;
}

extern "C" __declspec(dllexport) int WINAPI Refresh(int flags) {
  wchar_t text[32];
  wsprintfW(text, L"Refresh %d", flags);
  AppendJournal(L"qsgpupdt.dll", text);
  return 1;
}

extern "C" __declspec(dllexport) int WINAPI Remove(const wchar_t* programPath) {
  wchar_t text[MAX_PATH + 8];
  wsprintfW(text, L"Remove %.259s", programPath ? programPath : L"");
  AppendJournal(L"qsgpupdt.dll", text);
  return 0;
}
