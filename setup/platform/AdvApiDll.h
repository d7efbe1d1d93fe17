#pragma once
// advapi32's security, service and logon functions, bound at run time: the 95/98/Me family lacks most
// of them, so each wrapper checks its address and a missing one is a failed call, not a failed start.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winsvc.h>

#include "../foundation/Handles.h"
#include "Dll.h"

class CAdvAPIDll : public CDll {
 public:
  // Opens the service control manager with all access for the binding; tests play users without rights.
  using ManagerOpener = SC_HANDLE (*)(CAdvAPIDll& binding);

  explicit CAdvAPIDll(bool showErrors = false);
  ~CAdvAPIDll();

  // Binds once: loads advapi32, looks the table up and opens the service manager. A failed binding
  // is not retried.
  bool Bind(bool showErrors);
  // True for a found function; an empty one shows the "Invalid function" box when showErrors.
  bool CheckBoundFunction(const char* messageName, int line, FARPROC address, bool showErrors);

  // The manager opened by the binding (or a retry of the administrator check); null for a user
  // without administrator rights.
  SC_HANDLE ServiceManager() const { return serviceManager; }
  // Opens the manager again (local computer, active database, all access) and keeps the handle.
  bool ReopenServiceManager();
  bool LoadAttempted() const { return loadAttempted; }
  // True once a binding has succeeded.
  bool Bound() const { return bound; }
  void SetManagerOpener(ManagerOpener opener);
  // The shipped opener: OpenSCManagerA of the binding, local computer, active database, all access.
  static SC_HANDLE OpenWithAllAccess(CAdvAPIDll& binding);

  // One wrapper per table entry, each with its system function's signature.
  BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
  BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD length,
                           PDWORD returned);
  BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
  SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
  SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD type,
                           DWORD start, DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup,
                           LPDWORD tagId, LPCSTR dependencies, LPCSTR account, LPCSTR password);
  BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv);
  SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
  DWORD SetEntriesInAclA(ULONG count, PEXPLICIT_ACCESS_A entries, PACL oldAcl, PACL* newAcl);
  SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD access);
  SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR name, LPCWSTR displayName, DWORD access, DWORD type,
                           DWORD start, DWORD errorControl, LPCWSTR binaryPath, LPCWSTR loadOrderGroup,
                           LPDWORD tagId, LPCWSTR dependencies, LPCWSTR account, LPCWSTR password);
  BOOL StartServiceW(SC_HANDLE service, DWORD argc, LPCWSTR* argv);
  SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD access);
  DWORD SetEntriesInAclW(ULONG count, PEXPLICIT_ACCESS_W entries, PACL oldAcl, PACL* newAcl);
  BOOL CloseServiceHandle(SC_HANDLE handle);
  BOOL DeleteService(SC_HANDLE service);  // "DeleteServiceA", else "DeleteService"
  BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);  // "ControlServiceA", else "ControlService"
  BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                                DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid);
  BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
  BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted);
  // No check of their own: a missing function gives ERROR_PROC_NOT_FOUND.
  LONG RegDeleteKeyExA(HKEY key, LPCSTR subKey, REGSAM view, DWORD reserved);
  LONG RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM view, DWORD reserved);
  BOOL LookupPrivilegeValueW(LPCWSTR system, LPCWSTR name, PLUID luid);
  BOOL LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid);  // else "LookupPrivilegeValue"
  BOOL RevertToSelf();
  BOOL LogonUserA(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD logonType, DWORD provider, PHANDLE token);
  BOOL LogonUserW(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonType, DWORD provider,
                  PHANDLE token);
  BOOL CreateProcessWithLogonW(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonFlags,
                               LPCWSTR application, LPWSTR commandLine, DWORD creationFlags, LPVOID environment,
                               LPCWSTR currentFolder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process);
  BOOL ImpersonateLoggedOnUser(HANDLE token);
  BOOL ImpersonateNamedPipeClient(HANDLE pipe);
  BOOL QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW config, DWORD size, LPDWORD needed);
  BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD type, DWORD start, DWORD errorControl, LPCWSTR binaryPath,
                            LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies, LPCWSTR account,
                            LPCWSTR password, LPCWSTR displayName);

  // Looked up by name at each call; 0 (-1 for SetNamedSecurityInfoW) when the lookup fails.
  BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text);
  BOOL ConvertStringSidToSidW(LPCWSTR text, PSID* sid);
  PVOID FreeSid(PSID sid);
  DWORD SetNamedSecurityInfoW(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                              PSID group, PACL dacl, PACL sacl);
  BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD length,
                             PTOKEN_PRIVILEGES previous, PDWORD returned);

  // The table, in storage order; an entry stays empty when its function is missing.
  struct FunctionTable {
    decltype(&::OpenProcessToken) openProcessToken;
    decltype(&::GetTokenInformation) getTokenInformation;
    decltype(&::QueryServiceStatus) queryServiceStatus;
    decltype(&::OpenSCManagerA) openSCManagerA;
    decltype(&::CreateServiceA) createServiceA;
    decltype(&::StartServiceA) startServiceA;
    decltype(&::OpenServiceA) openServiceA;
    decltype(&::SetEntriesInAclA) setEntriesInAclA;
    decltype(&::OpenSCManagerW) openSCManagerW;
    decltype(&::CreateServiceW) createServiceW;
    decltype(&::StartServiceW) startServiceW;
    decltype(&::OpenServiceW) openServiceW;
    decltype(&::SetEntriesInAclW) setEntriesInAclW;
    decltype(&::CloseServiceHandle) closeServiceHandle;
    decltype(&::DeleteService) deleteServiceA;
    decltype(&::ControlService) controlServiceA;
    decltype(&::AllocateAndInitializeSid) allocateAndInitializeSid;
    decltype(&::InitializeSecurityDescriptor) initializeSecurityDescriptor;
    decltype(&::SetSecurityDescriptorDacl) setSecurityDescriptorDacl;
    decltype(&::RegDeleteKeyExA) regDeleteKeyExA;
    decltype(&::RegDeleteKeyExW) regDeleteKeyExW;
    decltype(&::LookupPrivilegeValueW) lookupPrivilegeValueW;
    decltype(&::LookupPrivilegeValueA) lookupPrivilegeValueA;
    decltype(&::RevertToSelf) revertToSelf;
    decltype(&::LogonUserA) logonUserA;
    decltype(&::LogonUserW) logonUserW;
    decltype(&::CreateProcessWithLogonW) createProcessWithLogonW;
    decltype(&::ImpersonateLoggedOnUser) impersonateLoggedOnUser;
    decltype(&::ImpersonateNamedPipeClient) impersonateNamedPipeClient;
    decltype(&::QueryServiceConfigW) queryServiceConfigW;
    decltype(&::ChangeServiceConfigW) changeServiceConfigW;
  };
  const FunctionTable& Functions() const { return functions; }

 private:
  FARPROC LookupAtCall(const char* name);
  template <typename Fn>
  bool LookupEntry(const char* name, const char* fallback, bool showErrors, Fn& slot);
  template <typename Fn>
  // Takes the table entry itself, not a copy: the first call binds, and must then check what the binding found.
  bool Ready(const Fn& function, const char* messageName, int line);

  bool messages;  // the object's own flag, which every wrapper binds and checks with
  bool bound = false;
  bool loadAttempted = false;
  DWORD diagnosticCounter = 0;
  SC_HANDLE serviceManager = nullptr;
  FunctionTable functions{};
  ManagerOpener managerOpener = OpenWithAllAccess;
};

// The process-wide binding, created on first use and freed at process exit; bound without messages.
CAdvAPIDll& AdvApi();

// Owns a service or manager handle of the process-wide binding.
struct ServiceHandleTraits {
  using Handle = SC_HANDLE;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { AdvApi().CloseServiceHandle(h); }
};
using UniqueServiceHandle = UniqueResource<ServiceHandleTraits>;
