#include "Restart.h"

#include "../foundation/DiagnosticLog.h"
#include "../foundation/Handles.h"
#include "../foundation/LoggedMessageBox.h"
#include "AdvApiDll.h"

namespace {

void ShowShutdownError(HWND owner, const char* text) {
  if (MessagesUnattended()) {
    Diag::Line(L"Message \"Shutdown error\": %S (not shown: nobody is asked in this run)", text);
    return;
  }
  MessageBoxA(owner, text, "Shutdown error", MB_OK | MB_ICONHAND | MB_TOPMOST);
}

// The shutdown privilege, once enabled on the process's token, stays enabled for the rest of the process.
class ShutdownPrivilege {
 public:
  bool Enable(HWND owner, bool quiet);

 private:
  bool enabled_ = false;
};

ShutdownPrivilege& ProcessShutdownPrivilege() {
  static ShutdownPrivilege privilege;
  return privilege;
}

bool ShutdownPrivilege::Enable(HWND owner, bool quiet) {
  if (enabled_) return true;
  // The token functions are missing on 95/98/Me: they come through the run-time binding of advapi32.
  CAdvAPIDll& advapi = AdvApi();
  UniqueHandle token;
  if (!advapi.OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Receive())) {
    if (!quiet) ShowShutdownError(owner, "OpenProcessToken");
    return false;
  }
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool adjusted = false;
  if (advapi.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
    // AdjustTokenPrivileges succeeds even when the privilege is not held; the last error tells. A call that could
    // not be made at all sets no error: only its result tells.
    adjusted = advapi.AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr) &&
               GetLastError() == ERROR_SUCCESS;
  }
  if (adjusted) {
    enabled_ = true;
  } else if (!quiet) {
    ShowShutdownError(owner, "AdjustTokenPrivileges");
  }
  return enabled_;
}

}  // namespace

bool EnableShutdownPrivilege(HWND owner, bool quiet) { return ProcessShutdownPrivilege().Enable(owner, quiet); }

bool RestartWindows(HWND owner, int enablePrivilege, UINT flags) {
  if (flags == 0) return ExitWindowsEx(0, 0) != FALSE;
  bool enable = enablePrivilege != 0;
  if (enablePrivilege == -1 || enablePrivilege == -2) enable = !(GetVersion() & 0x80000000);
  if (enable) EnableShutdownPrivilege(owner, true);
  return ExitWindowsEx(flags, 0) != FALSE;
}
