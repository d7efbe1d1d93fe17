#include "Restart.h"

#include "../foundation/Handles.h"
#include "../foundation/SystemLibrary.h"

namespace {

// Set only after success, so a failed attempt is tried again at the next call.
bool g_shutdownPrivilegeEnabled = false;

void ShowShutdownError(HWND owner, const char* text) {
  MessageBoxA(owner, text, "Shutdown error", MB_OK | MB_ICONHAND | MB_TOPMOST);
}

// The token functions are missing on 95/98/Me, so they are looked up in advapi32 at run time.
struct TokenFunctions {
  using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
  using LookupPrivilegeValueAFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, PLUID);
  using AdjustTokenPrivilegesFn = BOOL(WINAPI*)(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD);
  OpenProcessTokenFn openProcessToken = nullptr;
  LookupPrivilegeValueAFn lookupPrivilegeValue = nullptr;
  AdjustTokenPrivilegesFn adjustTokenPrivileges = nullptr;
};

TokenFunctions BindTokenFunctions() {
  static UniqueModule library = LoadSystemLibrary(L"advapi32.dll");
  HMODULE advapi = library.Get();
  TokenFunctions functions;
  if (!advapi) return functions;
  functions.openProcessToken =
      reinterpret_cast<TokenFunctions::OpenProcessTokenFn>(reinterpret_cast<void*>(GetProcAddress(advapi, "OpenProcessToken")));
  functions.lookupPrivilegeValue =
      reinterpret_cast<TokenFunctions::LookupPrivilegeValueAFn>(reinterpret_cast<void*>(GetProcAddress(advapi, "LookupPrivilegeValueA")));
  functions.adjustTokenPrivileges =
      reinterpret_cast<TokenFunctions::AdjustTokenPrivilegesFn>(reinterpret_cast<void*>(GetProcAddress(advapi, "AdjustTokenPrivileges")));
  return functions;
}

}  // namespace

bool EnableShutdownPrivilege(HWND owner, bool quiet) {
  if (g_shutdownPrivilegeEnabled) return true;
  const TokenFunctions token = BindTokenFunctions();
  UniqueHandle tokenHandle;
  if (!token.openProcessToken ||
      !token.openProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, tokenHandle.Receive())) {
    if (!quiet) ShowShutdownError(owner, "OpenProcessToken");
    return false;
  }
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  SetLastError(ERROR_INVALID_FUNCTION);
  if (token.lookupPrivilegeValue && token.adjustTokenPrivileges &&
      token.lookupPrivilegeValue(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
    // AdjustTokenPrivileges succeeds even when the privilege is not held; the last error tells.
    token.adjustTokenPrivileges(tokenHandle.Get(), FALSE, &privileges, 0, nullptr, nullptr);
  }
  if (GetLastError() == ERROR_SUCCESS) {
    g_shutdownPrivilegeEnabled = true;
  } else if (!quiet) {
    ShowShutdownError(owner, "AdjustTokenPrivileges");
  }
  return g_shutdownPrivilegeEnabled;
}

bool RestartWindows(HWND owner, int enablePrivilege, UINT flags) {
  // Flags 0 is EWX_LOGOFF, which needs no privilege.
  if (flags == 0) return ExitWindowsEx(0, 0) != FALSE;
  bool enable = enablePrivilege != 0;
  // The top bit of GetVersion is set on 95/98/Me and clear on NT, so -1 and -2 enable the
  // privilege only on NT.
  if (enablePrivilege == -1 || enablePrivilege == -2) enable = !(GetVersion() & 0x80000000);
  if (enable) EnableShutdownPrivilege(owner, true);
  return ExitWindowsEx(flags, 0) != FALSE;
}
