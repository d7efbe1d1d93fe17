#pragma once
// The management server's administrative account on this computer: the password the server handed over, kept
// in memory for the rest of the run and wiped at exit, and the programs started under that account.
#include <windows.h>

constexpr wchar_t kServerAccountName[] = L"QSServerAccount";
constexpr int kServerPasswordChars = 64;

// Test seam: the logon calls behind the account. The shipped program never changes them.
struct ServerAccountProbes {
  // LogonUserW: the account, no domain, interactive logon, default provider.
  BOOL (*logonUser)(const wchar_t* user, const wchar_t* password, HANDLE* token);
  // CreateProcessWithLogonW: the account, no domain, no logon flags, no application name, no environment.
  BOOL (*createProcessWithLogon)(const wchar_t* user, const wchar_t* password, wchar_t* commandLine,
                                 DWORD creationFlags, STARTUPINFOW* startup, PROCESS_INFORMATION* process);
};
ServerAccountProbes& ActiveServerAccountProbes();

// Logs on to the server account with `password` and impersonates it on the calling thread. On success the
// password is kept (at most 64 characters) for programs started later.
bool LogOnServerAccount(const wchar_t* password);
// Characters of the kept password; 0 when none was received.
int ServerPasswordLength();
// Wipes the kept password (also done at process exit).
void ForgetServerPassword();

// Starts `commandLine` with a hidden window under the server account when a password was received, otherwise
// as an ordinary process, and waits for it. True when it ran; its exit code goes to *exitCode.
bool RunAsServerAccount(const wchar_t* commandLine, DWORD* exitCode);
