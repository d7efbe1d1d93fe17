// The wrappers of the advapi32 binding: each checks that its function was found, a missing one is a
// failed call. The binding itself, and when a function is looked up, are in AdvApiDll.cpp.
#include "AdvApiDll.h"

template <typename Fn>
bool CAdvAPIDll::Ready(const Fn& function, const char* messageName, int line) {
  Bind(messages);
  return CheckBoundFunction(messageName, line, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function)),
                            messages);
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
