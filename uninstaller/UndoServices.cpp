#include "UndoServices.h"

#include "system/AdvApiDll.h"

namespace {

// How long a service gets to stop before its deletion is left to the restart.
constexpr DWORD kStopWaitMs = 15000;
constexpr DWORD kStopPollMs = 200;

bool WaitUntilStopped(CAdvAPIDll& advapi, SC_HANDLE service) {
  SERVICE_STATUS status{};
  for (DWORD waited = 0;; waited += kStopPollMs) {
    if (!advapi.QueryServiceStatus(service, &status)) return false;
    if (status.dwCurrentState == SERVICE_STOPPED) return true;
    if (waited >= kStopWaitMs) return false;
    Sleep(kStopPollMs);
  }
}

}  // namespace

bool UndoServiceRecord(const LogRecord& record, UndoContext& context) {
  // Services have one registry for both sides of a 64-bit Windows: the 64-bit mark changes nothing here.
  if (!record.text[0]) return false;
  // A service that was there before the installation is not the installation's to delete.
  if (record.value == kServiceRecordExisted) return true;
  CAdvAPIDll& advapi = AdvApi();
  if (!advapi.Bind(false) || !advapi.ServiceManager()) return false;
  UniqueServiceHandle service(
      advapi.OpenServiceW(advapi.ServiceManager(), record.text, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!service) {
    const DWORD error = GetLastError();
    return error == ERROR_SERVICE_DOES_NOT_EXIST || error == ERROR_SERVICE_MARKED_FOR_DELETE;
  }
  SERVICE_STATUS status{};
  bool stopped = advapi.QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_STOPPED;
  if (!stopped) {
    advapi.ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
    stopped = WaitUntilStopped(advapi, service.Get());
  }
  if (!advapi.DeleteService(service.Get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) return false;
  // A service still running is deleted by the system only once it stops: at the latest at the restart.
  if (!stopped) context.rebootRequired = true;
  return true;
}
