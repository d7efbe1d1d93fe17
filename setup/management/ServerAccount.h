#pragma once
// The management server's administrative account on this computer: the password the server handed over, kept
// in memory for the rest of the run and wiped at exit, and the programs started under that account.
#include <windows.h>

#include "../foundation/RunProgram.h"

constexpr wchar_t kServerAccountName[] = L"QSServerAccount";
constexpr int kServerPasswordChars = 64;

// Test seam: the logon calls behind the account. The shipped program never changes them.
struct ServerAccountProbes {
  // LogonUserW: the account, no domain, interactive logon, default provider.
  BOOL (*logonUser)(const wchar_t* user, const wchar_t* password, HANDLE* token);
  // CreateProcessWithLogonW: the account, no domain, no logon flags, no environment.
  BOOL (*createProcessWithLogon)(const wchar_t* user, const wchar_t* password, const wchar_t* application,
                                 wchar_t* commandLine, DWORD creationFlags, const wchar_t* currentFolder,
                                 STARTUPINFOW* startup, PROCESS_INFORMATION* process);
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

// Starts a program that registers or removes a driver or service and waits for it, hidden. A program started by
// CreateProcess runs with the process's own token, whatever its thread impersonates, and one started with another
// token (CreateProcessAsUser, CreateProcessWithTokenW) needs a privilege users lack: so with a password from the
// server it is started under the server account, as the secondary logon service lets any user do; otherwise as
// RunProgram starts it (options.applicationName and options.workingFolder count in both). True when it ran.
bool RunMachineProgram(const wchar_t* commandLine, const RunProgramOptions& options, DWORD* exitCode);
