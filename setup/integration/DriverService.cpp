#include "DriverService.h"

#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../log/RegistryLookups.h"
#include "../engine/RegistryOps.h"
#include "../log/UninstallLog.h"
#include "../log/records/ServiceRecords.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FaultSeam.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "platform/AdminCheck.h"
#include "platform/AdvApiDll.h"
#include "ServicePresence.h"
#include "platform/Wow64.h"

const wchar_t kServicesKeyPrefix[] = L"SYSTEM\\CurrentControlSet\\Services\\";

namespace {

constexpr wchar_t kStartFailureTitle[] = L"Error in starting service";
constexpr UINT kStartFailureFlags = MB_OKCANCEL | MB_TOPMOST;  // 0x40001
constexpr DWORD kAllServiceAccess = 0xF01FF;
constexpr int kMessageChars = 1024;

// The driver keeps loading from its default place: the path the manager wrote is taken out again, on a 64-bit
// Windows from the native view as well.
void DeleteImagePath(const wchar_t* serviceKey, bool wow64) {
  if (wow64) {
    UniqueRegKey key;
    if (Sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, serviceKey, 0, KEY_WRITE | KEY_WOW64_64KEY, key.Receive()) ==
        ERROR_SUCCESS) {
      Sys::RegDeleteValueW(key.Get(), L"ImagePath");
    }
  }
  UniqueRegKey key;
  if (Sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, serviceKey, 0, KEY_WRITE, key.Receive()) == ERROR_SUCCESS)
    Sys::RegDeleteValueW(key.Get(), L"ImagePath");
}

}  // namespace

const wchar_t* FormatServiceFailure(wchar_t* buffer, int capacity, const wchar_t* name, DWORD error) {
  FormatToBufferF(buffer, capacity, L"Service %s was not started\nErr %d %s", name, static_cast<int>(error),
                  error == ERROR_SERVICE_MARKED_FOR_DELETE ? L"(ERROR_SERVICE_MARKED_FOR_DELETE)" : L"");
  return buffer;
}

bool InstallDriverService(const DriverServiceParams& params) {
  const wchar_t* displayName = params.displayName ? params.displayName : params.name;
  CAdvAPIDll& advapi = AdvApi();
  if (!advapi.Bound()) return false;

  wchar_t system[kPathChars];
  const UINT systemLength = Sys::GetSystemDirectoryW(system, kPathChars);
  if (systemLength == 0 || systemLength >= kPathChars) system[0] = L'\0';
  wchar_t binaryPath[kPathChars];
  FormatToBufferF(binaryPath, kPathChars, L"%s\\drivers\\%s.sys", system, params.name);

  const bool wow64 = IsWow64();
  // Recorded before the service is made, so that a setup stopped in between leaves nothing the log does not name.
  // A service that was there already is kept by the uninstaller, unless an earlier run of this installation made
  // it (its record says so, and stays the one that counts); one marked for deletion is going, not there.
  const bool thereBefore = FindService(params.name) == ServicePresence::Present;
  LogServiceRecord(params.name, LogServiceIsInstallations(params.name, thereBefore, wow64), wow64);
  SC_HANDLE created = nullptr;
  DWORD error = 0;
  if (ShouldFailOperation(FaultOperation::Service)) {
    error = ERROR_ACCESS_DENIED;
  } else {
    WowRedirectionGuard redirection(wow64);
    created = advapi.CreateServiceW(advapi.ServiceManager(), params.name, displayName, kAllServiceAccess,
                                    params.serviceType, params.startType, SERVICE_ERROR_NORMAL, binaryPath,
                                    params.group, params.tagId, params.dependencies, nullptr, nullptr);
    error = GetLastError();
  }
  UniqueServiceHandle service(created);
  wchar_t serviceKey[kPathChars];
  FormatToBufferF(serviceKey, kPathChars, L"%s%s", kServicesKeyPrefix, params.name);

  bool result = true;
  if (service) {
    Diag::Line(L"Service %s created (type %lu, start %lu)", params.name, static_cast<unsigned long>(params.serviceType),
               static_cast<unsigned long>(params.startType));
    // A start that fails is not reported: the driver takes effect at the next restart at the latest.
    if (params.startNow && !advapi.StartServiceW(service.Get(), 0, nullptr))
      Diag::Failure(L"starting the service", params.name, GetLastError());
    service.Reset();
    DeleteImagePath(serviceKey, wow64);
  } else if (error == ERROR_SERVICE_EXISTS) {
    Diag::Line(L"Service %s exists already: it takes effect at the next restart", params.name);
    Shared().rebootRequired = 1;
  } else {
    Diag::Failure(L"creating the service", params.name, error);
  }
  // The failure asks whether to go on; a run that asks nothing (a silent one) goes on, with the failure in the
  // diagnostic log.
  if (!created && error != ERROR_SERVICE_EXISTS && !params.quiet && MessageShown(MessageRule::NotWhenQuiet)) {
    wchar_t text[kMessageChars];
    result = ShowMessage(Shared().mainWindow, FormatServiceFailure(text, kMessageChars, params.name, error),
                         kStartFailureTitle, kStartFailureFlags) == IDOK;
  }
  return result;
}

bool WriteDriverServiceKey(const wchar_t* name, const wchar_t* group, const wchar_t* imagePath) {
  wchar_t key[kPathChars];
  if (!FormatFits(key, kPathChars, L"%s%s", kServicesKeyPrefix, name)) return false;
  return Setup::CreateKey(HKEY_LOCAL_MACHINE, key, true) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, key, L"DisplayName", name, false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, key, L"Group", group, false, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"ErrorControl", 1, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"Type", kServiceKernelDriver, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"Start", kStartSystem, false) &&
         (!imagePath || Setup::SetValue(HKEY_LOCAL_MACHINE, key, L"ImagePath", imagePath, false, false));
}

LONG ReadServiceStartType(const wchar_t* name) {
  wchar_t key[kPathChars];
  if (!FormatFits(key, kPathChars, L"%s%s", kServicesKeyPrefix, name)) return -1;
  DWORD start = 0;
  DWORD size = sizeof start;
  DWORD type = 0;
  if (!ReadValue(HKEY_LOCAL_MACHINE, key, L"Start", &type, &start, &size) || size != sizeof start) return -1;
  return static_cast<LONG>(start);
}

LONG QueryServiceState(const wchar_t* name) {
  CAdvAPIDll& advapi = AdvApi();
  UniqueServiceHandle manager(advapi.OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return -1;
  UniqueServiceHandle service(advapi.OpenServiceW(manager.Get(), name, SERVICE_QUERY_STATUS));
  if (!service) return -1;
  SERVICE_STATUS status{};
  if (!advapi.QueryServiceStatus(service.Get(), &status)) return -1;
  return static_cast<LONG>(status.dwCurrentState);
}

bool StopServiceByName(const wchar_t* name) {
  if (!CheckAdministratorPrivileges()) return false;
  CAdvAPIDll& advapi = AdvApi();
  UniqueServiceHandle service(advapi.OpenServiceW(advapi.ServiceManager(), name, kAllServiceAccess));
  if (!service) return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
  SERVICE_STATUS status{};
  if (advapi.ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) {
    Diag::Line(L"Service %s stopped", name);
    return true;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_SERVICE_NOT_ACTIVE || error == ERROR_INVALID_SERVICE_CONTROL) return true;
  Diag::Failure(L"stopping the service", name, error);
  return false;
}
