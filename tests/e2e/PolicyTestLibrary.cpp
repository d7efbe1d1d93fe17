// A policy library for the wipe service's tests, in place of "qsgpupdt.dll": "Add" answers the number in the
// environment variable QS_POLICY_ADD (0, success, when unset), "Refresh" the one in QS_POLICY_REFRESH (1, took
// effect at once, when unset). Exported undecorated, as the setup looks the entries up by their plain names.
#include <windows.h>

#include <cstdlib>

namespace {

int Answer(const char* variable, int unset) {
  char text[16];
  return GetEnvironmentVariableA(variable, text, sizeof text) > 0 ? std::atoi(text) : unset;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" __declspec(dllexport) int WINAPI Add(const wchar_t*) { return Answer("QS_POLICY_ADD", 0); }
extern "C" __declspec(dllexport) int WINAPI Refresh(int) { return Answer("QS_POLICY_REFRESH", 1); }
extern "C" __declspec(dllexport) int WINAPI Remove(const wchar_t*) { return 0; }
