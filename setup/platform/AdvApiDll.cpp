#include "AdvApiDll.h"

#include "../foundation/FormatW.h"
#include "../foundation/LoggedMessageBox.h"
#include "../foundation/OsVersion.h"
#include "../foundation/TextLayer.h"

namespace {

constexpr DWORD kManagerAllAccess = 0xF003F;

// The process-wide binding: it opens its manager under the probe of OsVersion.h, which is how tests play a user
// without administrator rights, and remembers which probe that was.
class ProcessAdvApi : public CAdvAPIDll {
 public:
  ProcessAdvApi() : CAdvAPIDll(false) { SetManagerOpener(OpenUnderProbe); }

  // Tests swap the probe between cases in one process; the manager follows the probe in effect.
  // The shipped program never swaps it, so this is one comparison.
  void FollowProbe() {
    if (Bound() && ActiveOsProbes().openServiceManagerWithAllAccess != openedUnderProbe_) ReopenServiceManager();
  }

 private:
  // In the shipped program the probe asks the same manager, so this costs one more open at binding time.
  static SC_HANDLE OpenUnderProbe(CAdvAPIDll& binding) {
    ProcessAdvApi& self = static_cast<ProcessAdvApi&>(binding);
    self.openedUnderProbe_ = ActiveOsProbes().openServiceManagerWithAllAccess;
    if (self.openedUnderProbe_ && !self.openedUnderProbe_()) return nullptr;
    return OpenWithAllAccess(binding);
  }

  bool (*openedUnderProbe_)() = nullptr;  // the probe under which the manager was last opened
};

}  // namespace

CAdvAPIDll::CAdvAPIDll(bool showErrors) : messages(showErrors) {}

CAdvAPIDll::~CAdvAPIDll() {
  if (serviceManager && functions.closeServiceHandle) functions.closeServiceHandle(serviceManager);
  serviceManager = nullptr;
}

SC_HANDLE CAdvAPIDll::OpenWithAllAccess(CAdvAPIDll& binding) {
  const auto open = binding.functions.openSCManagerA;
  return open ? open(nullptr, nullptr, kManagerAllAccess) : nullptr;
}

void CAdvAPIDll::SetManagerOpener(ManagerOpener opener) { managerOpener = opener ? opener : OpenWithAllAccess; }

template <typename Fn>
bool CAdvAPIDll::LookupEntry(const char* name, const char* fallback, bool showErrorsNow, Fn& slot) {
  FARPROC address = nullptr;
  // With an older name to fall back on, only the miss of both is worth a message.
  if (!Lookup(name, showErrorsNow && !fallback, &address) && fallback) Lookup(fallback, showErrorsNow, &address);
  slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
  return address != nullptr;
}

bool CAdvAPIDll::Bind(bool showErrorsNow) {
  if (loadAttempted) return status == kLoaded;
  loadAttempted = true;
  if (!Load(false, L"advapi32.dll", nullptr, showErrorsNow ? 1 : 0)) return false;
  status = kLookupFailed;

  const bool required = LookupEntry("OpenSCManagerA", nullptr, showErrorsNow, functions.openSCManagerA) &&
                        LookupEntry("CreateServiceA", nullptr, showErrorsNow, functions.createServiceA) &&
                        LookupEntry("StartServiceA", nullptr, showErrorsNow, functions.startServiceA) &&
                        LookupEntry("OpenServiceA", nullptr, showErrorsNow, functions.openServiceA) &&
                        LookupEntry("SetEntriesInAclA", nullptr, showErrorsNow, functions.setEntriesInAclA) &&
                        LookupEntry("CloseServiceHandle", nullptr, showErrorsNow, functions.closeServiceHandle) &&
                        LookupEntry("AllocateAndInitializeSid", nullptr, showErrorsNow,
                                    functions.allocateAndInitializeSid) &&
                        LookupEntry("InitializeSecurityDescriptor", nullptr, showErrorsNow,
                                    functions.initializeSecurityDescriptor) &&
                        LookupEntry("SetSecurityDescriptorDacl", nullptr, showErrorsNow,
                                    functions.setSecurityDescriptorDacl);
  if (!required) {
    // A partial table would let some wrappers work on a binding that reported failure.
    functions = FunctionTable{};
    status = kLookupFailed;
    return false;
  }

  LookupEntry("DeleteServiceA", "DeleteService", showErrorsNow, functions.deleteServiceA);
  LookupEntry("ControlServiceA", "ControlService", showErrorsNow, functions.controlServiceA);
  LookupEntry("QueryServiceStatus", nullptr, showErrorsNow, functions.queryServiceStatus);
  LookupEntry("OpenSCManagerW", nullptr, showErrorsNow, functions.openSCManagerW);
  LookupEntry("CreateServiceW", nullptr, showErrorsNow, functions.createServiceW);
  LookupEntry("StartServiceW", nullptr, showErrorsNow, functions.startServiceW);
  LookupEntry("OpenServiceW", nullptr, showErrorsNow, functions.openServiceW);
  LookupEntry("SetEntriesInAclW", nullptr, showErrorsNow, functions.setEntriesInAclW);
  LookupEntry("RegDeleteKeyExA", nullptr, showErrorsNow, functions.regDeleteKeyExA);
  LookupEntry("RegDeleteKeyExW", nullptr, showErrorsNow, functions.regDeleteKeyExW);
  LookupEntry("RevertToSelf", nullptr, showErrorsNow, functions.revertToSelf);
  LookupEntry("LookupPrivilegeValueA", "LookupPrivilegeValue", showErrorsNow, functions.lookupPrivilegeValueA);
  LookupEntry("LookupPrivilegeValueW", nullptr, showErrorsNow, functions.lookupPrivilegeValueW);
  LookupEntry("LogonUserW", nullptr, showErrorsNow, functions.logonUserW);
  LookupEntry("LogonUserA", nullptr, showErrorsNow, functions.logonUserA);
  LookupEntry("ImpersonateNamedPipeClient", nullptr, showErrorsNow, functions.impersonateNamedPipeClient);
  LookupEntry("ImpersonateLoggedOnUser", nullptr, showErrorsNow, functions.impersonateLoggedOnUser);
  LookupEntry("CreateProcessWithLogonW", nullptr, showErrorsNow, functions.createProcessWithLogonW);
  LookupEntry("QueryServiceConfigW", nullptr, showErrorsNow, functions.queryServiceConfigW);
  LookupEntry("ChangeServiceConfigW", nullptr, showErrorsNow, functions.changeServiceConfigW);
  LookupEntry("OpenProcessToken", nullptr, showErrorsNow, functions.openProcessToken);
  LookupEntry("GetTokenInformation", nullptr, showErrorsNow, functions.getTokenInformation);

  // A user without administrator rights gets no manager, yet a usable binding.
  serviceManager = managerOpener(*this);
  status = kLoaded;
  bound = true;
  return true;
}

bool CAdvAPIDll::ReopenServiceManager() {
  if (serviceManager && functions.closeServiceHandle) functions.closeServiceHandle(serviceManager);
  serviceManager = managerOpener(*this);
  return serviceManager != nullptr;
}

bool CAdvAPIDll::CheckBoundFunction(const char* messageName, int line, FARPROC address, bool showErrorsNow) {
  if (address) return true;
  ++diagnosticCounter;
  if (!showErrorsNow) return false;

  wchar_t program[MAX_PATH] = L"";
  Sys::GetModuleFileNameW(nullptr, program, MAX_PATH);
  program[MAX_PATH - 1] = L'\0';
  const wchar_t* title = program;
  for (const wchar_t* p = program; *p; ++p) {
    if (*p == L'\\' || *p == L'/') title = p + 1;
  }
  wchar_t dllPath[MAX_PATH] = L"";
  if (module) Sys::GetModuleFileNameW(module, dllPath, MAX_PATH);
  dllPath[MAX_PATH - 1] = L'\0';
  wchar_t function[128] = L"";
  if (messageName && !MultiByteToWideChar(CP_ACP, 0, messageName, -1, function, 128)) function[127] = L'\0';

  WString text;
  FormatW(text, L"%s - Invalid function is detected!\nFunction: %s\nLine: %d\n%s\nDll path: %s", L"advapi32.dll",
          function, line, OsDiagnosticLine(), dllPath);
  LoggedMessageBox(nullptr, text.c_str(), title, MB_OK | MB_ICONHAND | MB_TOPMOST);
  return false;
}

FARPROC CAdvAPIDll::LookupAtCall(const char* name) {
  Bind(messages);
  const DWORD kept = status;
  FARPROC address = nullptr;
  Lookup(name, messages, &address);
  status = kept;  // a function missing at one call does not undo the binding
  return address;
}

CAdvAPIDll& AdvApi() {
  static ProcessAdvApi instance;
  instance.FollowProbe();
  return instance;
}
