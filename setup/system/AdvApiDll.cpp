#include "AdvApiDll.h"

#include "../foundation/FormatW.h"
#include "../foundation/OsVersion.h"
#include "../foundation/TextLayer.h"
#include "../ui/MessageBox.h"

namespace {

constexpr DWORD kManagerAllAccess = 0xF003F;

// The probe under which the process-wide binding last opened its manager (see AdvApi()).
bool (*g_openedUnderProbe)() = nullptr;

// The probe of OsVersion.h is how tests play a user without administrator rights; in the shipped
// program it asks the same manager, so this costs one more open at binding time.
SC_HANDLE OpenUnderProbe(CAdvAPIDll& binding) {
  // Recorded before the probe can refuse; otherwise AdvApi() would see a mismatch and reopen the
  // manager at each call.
  g_openedUnderProbe = ActiveOsProbes().openServiceManagerWithAllAccess;
  if (g_openedUnderProbe && !g_openedUnderProbe()) return nullptr;
  return CAdvAPIDll::OpenWithAllAccess(binding);
}

}  // namespace

CAdvAPIDll::CAdvAPIDll(bool showErrors) : messages(showErrors) {}

CAdvAPIDll::~CAdvAPIDll() {
  // Uses the slot directly, since the wrapper would first go through Bind.
  if (serviceManager && functions.closeServiceHandle) functions.closeServiceHandle(serviceManager);
  serviceManager = nullptr;
}

SC_HANDLE CAdvAPIDll::OpenWithAllAccess(CAdvAPIDll& binding) {
  const auto open = binding.functions.openSCManagerA;
  // Two nulls mean this computer and its default service database. The slot is read directly
  // because this runs while Bind is still in progress.
  return open ? open(nullptr, nullptr, kManagerAllAccess) : nullptr;
}

// Takes effect at the next open, so it must precede Bind to decide the first manager. Null
// restores the default opener.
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
  // A failed attempt is final, and `showErrorsNow` counts only in the call that does the work.
  if (loadAttempted) return status == kLoaded;
  loadAttempted = true;
  if (!Load(false, L"advapi32.dll", nullptr, showErrorsNow ? 1 : 0)) return false;
  status = kLookupFailed;

  // The chain ends at the first missing function, so at most one of these can raise a message.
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

  // From here on the results are ignored: a miss leaves a null slot, and only the wrapper that
  // needs it fails. The plain names are the fallback for DeleteService and ControlService, which
  // advapi32 exports without a suffix.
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
  // Set after the optional lookups, so that a miss among them does not decide the state of the
  // binding.
  status = kLoaded;
  bound = true;
  return true;
}

bool CAdvAPIDll::ReopenServiceManager() {
  // The old handle goes first, so if the new open fails the binding is left with no manager, even
  // where it had one.
  if (serviceManager && functions.closeServiceHandle) functions.closeServiceHandle(serviceManager);
  serviceManager = managerOpener(*this);
  return serviceManager != nullptr;
}

bool CAdvAPIDll::CheckBoundFunction(const char* messageName, int line, FARPROC address, bool showErrorsNow) {
  if (address) return true;
  // Counted even when the caller wants no message.
  ++diagnosticCounter;
  if (!showErrorsNow) return false;

  wchar_t program[MAX_PATH] = L"";
  Sys::GetModuleFileNameW(nullptr, program, MAX_PATH);
  // Older Windows versions cut a long path without ending it, so the last place is always set to
  // zero.
  program[MAX_PATH - 1] = L'\0';
  // Ends up after the last separator: "C:\Temp\setup.exe" gives "setup.exe", and a path without
  // one is used whole.
  const wchar_t* title = program;
  for (const wchar_t* p = program; *p; ++p) {
    if (*p == L'\\' || *p == L'/') title = p + 1;
  }
  wchar_t dllPath[MAX_PATH] = L"";
  // A null module would yield the path of the program itself, so the DLL path stays empty instead.
  if (module) Sys::GetModuleFileNameW(module, dllPath, MAX_PATH);
  dllPath[MAX_PATH - 1] = L'\0';
  wchar_t function[128] = L"";
  // A name that does not fit in 128 characters makes the conversion fail, and the buffer is then
  // ended by hand.
  if (messageName && !MultiByteToWideChar(CP_ACP, 0, messageName, -1, function, 128)) function[127] = L'\0';

  WString text;
  FormatW(text, L"%s - Invalid function is detected!\nFunction: %s\nLine: %d\n%s\nDll path: %s", L"advapi32.dll",
          function, line, OsDiagnosticLine(), dllPath);
  SetupMessageBox(nullptr, text.c_str(), title, kErrorBoxFlags);
  return false;
}

template <typename Fn>
bool CAdvAPIDll::Ready(const Fn& function, const char* messageName, int line) {
  Bind(messages);
  return CheckBoundFunction(messageName, line, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function)),
                            messages);
}

FARPROC CAdvAPIDll::LookupAtCall(const char* name) {
  Bind(messages);
  // Read after Bind, so that the outcome of the binding is what gets restored.
  const DWORD kept = status;
  FARPROC address = nullptr;
  Lookup(name, messages, &address);
  status = kept;  // a function missing at one call does not undo the binding
  return address;
}

// ---- Wrappers, in table order ----

BOOL CAdvAPIDll::OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  if (!Ready(functions.openProcessToken, "CAdvAPIDll::OpenProcessToken", 106)) return FALSE;
  return functions.openProcessToken(process, access, token);
}

BOOL CAdvAPIDll::GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD length,
                                     PDWORD returned) {
  if (!Ready(functions.getTokenInformation, "CAdvAPIDll::GetTokenInformation", 114)) return FALSE;
  return functions.getTokenInformation(token, infoClass, info, length, returned);
}

BOOL CAdvAPIDll::QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS serviceStatus) {
  if (!Ready(functions.queryServiceStatus, "CAdvAPIDll::QueryServiceStatus", 571)) return FALSE;
  return functions.queryServiceStatus(service, serviceStatus);
}

SC_HANDLE CAdvAPIDll::OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access) {
  if (!Ready(functions.openSCManagerA, "CAdvAPIDll::OpenSCManagerA", 580)) return nullptr;
  return functions.openSCManagerA(machine, database, access);
}

SC_HANDLE CAdvAPIDll::CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD type,
                                     DWORD start, DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup,
                                     LPDWORD tagId, LPCSTR dependencies, LPCSTR account, LPCSTR password) {
  if (!Ready(functions.createServiceA, "CAdvAPIDll::CreateServiceA", 632)) return nullptr;
  return functions.createServiceA(manager, name, displayName, access, type, start, errorControl, binaryPath,
                                  loadOrderGroup, tagId, dependencies, account, password);
}

BOOL CAdvAPIDll::StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv) {
  if (!Ready(functions.startServiceA, "CAdvAPIDll::StartServiceA", 640)) return FALSE;
  return functions.startServiceA(service, argc, argv);
}

SC_HANDLE CAdvAPIDll::OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access) {
  if (!Ready(functions.openServiceA, "CAdvAPIDll::OpenServiceA", 656)) return nullptr;
  return functions.openServiceA(manager, name, access);
}

DWORD CAdvAPIDll::SetEntriesInAclA(ULONG count, PEXPLICIT_ACCESS_A entries, PACL oldAcl, PACL* newAcl) {
  if (!Ready(functions.setEntriesInAclA, "CAdvAPIDll::SetEntriesInAclA", 709)) return static_cast<DWORD>(-1);
  return functions.setEntriesInAclA(count, entries, oldAcl, newAcl);
}

SC_HANDLE CAdvAPIDll::OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD access) {
  if (!Ready(functions.openSCManagerW, "CAdvAPIDll::OpenSCManagerA", 563)) return nullptr;
  return functions.openSCManagerW(machine, database, access);
}

SC_HANDLE CAdvAPIDll::CreateServiceW(SC_HANDLE manager, LPCWSTR name, LPCWSTR displayName, DWORD access, DWORD type,
                                     DWORD start, DWORD errorControl, LPCWSTR binaryPath, LPCWSTR loadOrderGroup,
                                     LPDWORD tagId, LPCWSTR dependencies, LPCWSTR account, LPCWSTR password) {
  if (!Ready(functions.createServiceW, "CAdvAPIDll::CreateServiceA", 610)) return nullptr;
  return functions.createServiceW(manager, name, displayName, access, type, start, errorControl, binaryPath,
                                  loadOrderGroup, tagId, dependencies, account, password);
}

BOOL CAdvAPIDll::StartServiceW(SC_HANDLE service, DWORD argc, LPCWSTR* argv) {
  if (!Ready(functions.startServiceW, "CAdvAPIDll::StartServiceA", 648)) return FALSE;
  return functions.startServiceW(service, argc, argv);
}

SC_HANDLE CAdvAPIDll::OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD access) {
  if (!Ready(functions.openServiceW, "CAdvAPIDll::OpenServiceA", 664)) return nullptr;
  return functions.openServiceW(manager, name, access);
}

DWORD CAdvAPIDll::SetEntriesInAclW(ULONG count, PEXPLICIT_ACCESS_W entries, PACL oldAcl, PACL* newAcl) {
  if (!Ready(functions.setEntriesInAclW, "CAdvAPIDll::SetEntriesInAclA", 717)) return static_cast<DWORD>(-1);
  return functions.setEntriesInAclW(count, entries, oldAcl, newAcl);
}

BOOL CAdvAPIDll::CloseServiceHandle(SC_HANDLE handle) {
  if (!Ready(functions.closeServiceHandle, "CAdvAPIDll::CloseServiceHandle", 588)) return FALSE;
  return functions.closeServiceHandle(handle);
}

BOOL CAdvAPIDll::DeleteService(SC_HANDLE service) {
  if (!Ready(functions.deleteServiceA, "CAdvAPIDll::DeleteService", 672)) return FALSE;
  return functions.deleteServiceA(service);
}

BOOL CAdvAPIDll::ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS serviceStatus) {
  if (!Ready(functions.controlServiceA, "CAdvAPIDll::ControlService", 680)) return FALSE;
  return functions.controlServiceA(service, control, serviceStatus);
}

BOOL CAdvAPIDll::AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1,
                                          DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid) {
  if (!Ready(functions.allocateAndInitializeSid, "CAdvAPIDll::AllocateAndInitializeSid", 700)) return FALSE;
  return functions.allocateAndInitializeSid(authority, count, s0, s1, s2, s3, s4, s5, s6, s7, sid);
}

BOOL CAdvAPIDll::InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (!Ready(functions.initializeSecurityDescriptor, "CAdvAPIDll::InitializeSecurityDescriptor", 725)) return FALSE;
  return functions.initializeSecurityDescriptor(descriptor, revision);
}

BOOL CAdvAPIDll::SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl,
                                           BOOL defaulted) {
  if (!Ready(functions.setSecurityDescriptorDacl, "CAdvAPIDll::SetSecurityDescriptorDacl", 733)) return FALSE;
  return functions.setSecurityDescriptorDacl(descriptor, present, dacl, defaulted);
}

LONG CAdvAPIDll::RegDeleteKeyExA(HKEY key, LPCSTR subKey, REGSAM view, DWORD reserved) {
  Bind(messages);
  if (!functions.regDeleteKeyExA) return ERROR_PROC_NOT_FOUND;
  return functions.regDeleteKeyExA(key, subKey, view, reserved);
}

LONG CAdvAPIDll::RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM view, DWORD reserved) {
  Bind(messages);
  if (!functions.regDeleteKeyExW) return ERROR_PROC_NOT_FOUND;
  return functions.regDeleteKeyExW(key, subKey, view, reserved);
}

BOOL CAdvAPIDll::LookupPrivilegeValueW(LPCWSTR system, LPCWSTR name, PLUID luid) {
  if (!Ready(functions.lookupPrivilegeValueW, "CAdvAPIDll::LookupPrivilegeValueA", 525)) return FALSE;
  return functions.lookupPrivilegeValueW(system, name, luid);
}

BOOL CAdvAPIDll::LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid) {
  if (!Ready(functions.lookupPrivilegeValueA, "CAdvAPIDll::LookupPrivilegeValueA", 517)) return FALSE;
  return functions.lookupPrivilegeValueA(system, name, luid);
}

BOOL CAdvAPIDll::RevertToSelf() {
  if (!Ready(functions.revertToSelf, "CAdvAPIDll::RevertToSelf", 509)) return FALSE;
  return functions.revertToSelf();
}

BOOL CAdvAPIDll::LogonUserA(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD logonType, DWORD provider,
                            PHANDLE token) {
  if (!Ready(functions.logonUserA, "CAdvAPIDll::LogonUserA", 555)) return FALSE;
  return functions.logonUserA(user, domain, password, logonType, provider, token);
}

BOOL CAdvAPIDll::LogonUserW(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonType, DWORD provider,
                            PHANDLE token) {
  if (!Ready(functions.logonUserW, "CAdvAPIDll::LogonUserA", 540)) return FALSE;
  return functions.logonUserW(user, domain, password, logonType, provider, token);
}

BOOL CAdvAPIDll::CreateProcessWithLogonW(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonFlags,
                                         LPCWSTR application, LPWSTR commandLine, DWORD creationFlags,
                                         LPVOID environment, LPCWSTR currentFolder, LPSTARTUPINFOW startup,
                                         LPPROCESS_INFORMATION process) {
  if (!Ready(functions.createProcessWithLogonW, "CAdvAPIDll::CreateProcessWithLogonW", 501)) return FALSE;
  return functions.createProcessWithLogonW(user, domain, password, logonFlags, application, commandLine,
                                           creationFlags, environment, currentFolder, startup, process);
}

BOOL CAdvAPIDll::ImpersonateLoggedOnUser(HANDLE token) {
  if (!Ready(functions.impersonateLoggedOnUser, "CAdvAPIDll::ImpersonateLoggedOnUser", 481)) return FALSE;
  return functions.impersonateLoggedOnUser(token);
}

BOOL CAdvAPIDll::ImpersonateNamedPipeClient(HANDLE pipe) {
  if (!Ready(functions.impersonateNamedPipeClient, "CAdvAPIDll::ImpersonateNamedPipeClient", 473)) return FALSE;
  return functions.impersonateNamedPipeClient(pipe);
}

BOOL CAdvAPIDll::QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW config, DWORD size,
                                     LPDWORD needed) {
  if (!Ready(functions.queryServiceConfigW, "CAdvAPIDll::QueryServiceConfigA", 122)) return FALSE;
  return functions.queryServiceConfigW(service, config, size, needed);
}

BOOL CAdvAPIDll::ChangeServiceConfigW(SC_HANDLE service, DWORD type, DWORD start, DWORD errorControl,
                                      LPCWSTR binaryPath, LPCWSTR loadOrderGroup, LPDWORD tagId,
                                      LPCWSTR dependencies, LPCWSTR account, LPCWSTR password,
                                      LPCWSTR displayName) {
  if (!Ready(functions.changeServiceConfigW, "CAdvAPIDll::ChangeServiceConfigA", 142)) return FALSE;
  return functions.changeServiceConfigW(service, type, start, errorControl, binaryPath, loadOrderGroup, tagId,
                                        dependencies, account, password, displayName);
}

// ---- Looked up at each call ----

template <typename Fn>
static Fn As(FARPROC address) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
}

BOOL CAdvAPIDll::ConvertSidToStringSidW(PSID sid, LPWSTR* text) {
  const auto function = As<decltype(&::ConvertSidToStringSidW)>(LookupAtCall("ConvertSidToStringSidW"));
  return function ? function(sid, text) : FALSE;
}

BOOL CAdvAPIDll::ConvertStringSidToSidW(LPCWSTR text, PSID* sid) {
  const auto function = As<decltype(&::ConvertStringSidToSidW)>(LookupAtCall("ConvertStringSidToSidW"));
  return function ? function(text, sid) : FALSE;
}

PVOID CAdvAPIDll::FreeSid(PSID sid) {
  const auto function = As<decltype(&::FreeSid)>(LookupAtCall("FreeSid"));
  return function ? function(sid) : nullptr;
}

DWORD CAdvAPIDll::SetNamedSecurityInfoW(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                                        PSID group, PACL dacl, PACL sacl) {
  const auto function = As<decltype(&::SetNamedSecurityInfoW)>(LookupAtCall("SetNamedSecurityInfoW"));
  return function ? function(name, type, info, owner, group, dacl, sacl) : static_cast<DWORD>(-1);
}

BOOL CAdvAPIDll::AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD length,
                                       PTOKEN_PRIVILEGES previous, PDWORD returned) {
  const auto function = As<decltype(&::AdjustTokenPrivileges)>(LookupAtCall("AdjustTokenPrivileges"));
  return function ? function(token, disableAll, state, length, previous, returned) : FALSE;
}

CAdvAPIDll& AdvApi() {
  static CAdvAPIDll instance(false);
  // The comma expression ties the call to a static initializer: the opener is set once, before any
  // caller can reach the instance and bind it.
  static const bool configured = (instance.SetManagerOpener(OpenUnderProbe), true);
  (void)configured;
  // Tests swap the probe between cases in one process; the manager follows the probe in effect.
  // The shipped program never swaps it, so this is one comparison.
  if (instance.Bound() && ActiveOsProbes().openServiceManagerWithAllAccess != g_openedUnderProbe) {
    instance.ReopenServiceManager();
  }
  return instance;
}
