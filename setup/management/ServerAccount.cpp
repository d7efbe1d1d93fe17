#include "ServerAccount.h"

#include <memory>

#include "../foundation/DiagnosticLog.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../platform/AdvApiDll.h"

namespace {

// As for every program the setup starts on NT.
constexpr DWORD kCreationFlags = CREATE_SHARED_WOW_VDM;

// The password never outlives the process in readable form.
class KeptPassword {
 public:
  // Runs for the global holder at normal process exit, which wipes the text without an explicit
  // call.
  ~KeptPassword() { Forget(); }
  // The old text is wiped first, so a shorter password leaves no tail of a longer one. For the
  // same reason the argument must not point into this holder. Text beyond 64 characters is cut.
  void Keep(const wchar_t* password) {
    Forget();
    lstrcpynW(text_, password, kServerPasswordChars + 1);
    length_ = lstrlenW(text_);
  }
  void Forget() {
    // Unlike a plain memory fill, this call isn't dropped by the optimizer when the buffer is not
    // read again.
    SecureZeroMemory(text_, sizeof text_);
    length_ = 0;
  }
  const wchar_t* Text() const { return text_; }
  int Length() const { return length_; }

 private:
  wchar_t text_[kServerPasswordChars + 1] = {};
  int length_ = 0;
};

// The password the server handed over, for the rest of the process; wiped at its exit.
KeptPassword& ServerPassword() {
  static KeptPassword password;
  return password;
}

BOOL RealLogonUser(const wchar_t* user, const wchar_t* password, HANDLE* token) {
  return AdvApi().LogonUserW(user, nullptr, password, LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT, token);
}

BOOL RealCreateProcessWithLogon(const wchar_t* user, const wchar_t* password, const wchar_t* application,
                                wchar_t* commandLine, DWORD creationFlags, const wchar_t* currentFolder,
                                STARTUPINFOW* startup, PROCESS_INFORMATION* process) {
  return AdvApi().CreateProcessWithLogonW(user, nullptr, password, 0, application, commandLine, creationFlags, nullptr,
                                          currentFolder, startup, process);
}

}  // namespace

ServerAccountProbes& ActiveServerAccountProbes() {
  // Returned by reference, so a replaced function takes effect for later calls throughout the
  // process.
  static ServerAccountProbes probes{RealLogonUser, RealCreateProcessWithLogon};
  return probes;
}

bool LogOnServerAccount(const wchar_t* password) {
  UniqueHandle token;
  if (!ActiveServerAccountProbes().logonUser(kServerAccountName, password, token.Receive())) return false;
  ServerPassword().Keep(password);
  return AdvApi().ImpersonateLoggedOnUser(token.Get()) != FALSE;
}

int ServerPasswordLength() { return ServerPassword().Length(); }

void ForgetServerPassword() { ServerPassword().Forget(); }

namespace {

bool RunHidden(const wchar_t* commandLine, const wchar_t* application, const wchar_t* currentFolder, DWORD* exitCode) {
  // The system may write into the command line.
  const int length = lstrlenW(commandLine);
  std::unique_ptr<wchar_t[]> writable(new (std::nothrow) wchar_t[length + 1]);
  if (!writable) return false;
  CopyMemory(writable.get(), commandLine, (length + 1) * sizeof(wchar_t));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info{};
  // The command only: the account's password never reaches the log.
  const KeptPassword& password = ServerPassword();
  Diag::Line(L"Running %s%s", commandLine, password.Length() > 0 ? L" (as the server account)" : L"");
  const BOOL started =
      password.Length() > 0
          ? ActiveServerAccountProbes().createProcessWithLogon(kServerAccountName, password.Text(), application,
                                                               writable.get(), kCreationFlags, currentFolder, &startup,
                                                               &info)
          : Sys::CreateProcessW(application, writable.get(), nullptr, nullptr, FALSE, kCreationFlags, nullptr,
                                currentFolder, &startup, &info);
  if (!started) {
    Diag::Failure(L"starting the program", L"", GetLastError());
    return false;
  }
  UniqueHandle process(info.hProcess), thread(info.hThread);
  WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  Diag::Line(L"The program ended with exit code %lu", static_cast<unsigned long>(code));
  if (exitCode) *exitCode = code;
  return true;
}

}  // namespace

bool RunAsServerAccount(const wchar_t* commandLine, DWORD* exitCode) {
  return RunHidden(commandLine, nullptr, nullptr, exitCode);
}

bool RunMachineProgram(const wchar_t* commandLine, const RunProgramOptions& options, DWORD* exitCode) {
  if (ServerPasswordLength() > 0)
    return RunHidden(commandLine, options.applicationName, options.workingFolder, exitCode);
  RunProgramOptions waited = options;
  waited.wait = true;
  const HANDLE process = RunProgram(commandLine, waited, exitCode);
  if (process == INVALID_HANDLE_VALUE) return false;
  if (process) CloseHandle(process);
  return true;
}
