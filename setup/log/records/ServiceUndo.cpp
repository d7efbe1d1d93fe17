#include "ServiceRecords.h"

#include "ProductNames.h"
#include "platform/AdvApiDll.h"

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

void NoteServicesThereBefore(const std::vector<LogRecord>& records, UndoContext& context) {
  std::vector<const LogRecord*> first;
  for (const LogRecord& record : records) {
    if (KindOf(record) != kLogKindService) continue;
    bool seen = false;
    for (const LogRecord* earlier : first) seen = seen || lstrcmpiW(earlier->text, record.text) == 0;
    if (seen) continue;
    first.push_back(&record);
    if (record.value == kServiceRecordExisted) context.servicesThereBefore.push_back(record);
  }
}

bool UndoServiceRecord(const LogRecord& record, UndoContext& context) {
  // Services have one registry for both sides of a 64-bit Windows: the 64-bit mark changes nothing here.
  if (!record.text[0]) return false;
  // A service that was there before the installation is not the installation's to delete: its first record says
  // so. A later "existed" record (an upgrade that found the service of the installation it continues) leaves the
  // decision to the first one.
  if (record.value == kServiceRecordExisted) return true;
  for (const LogRecord& before : context.servicesThereBefore)
    if (lstrcmpiW(before.text, record.text) == 0) return true;
  CAdvAPIDll& advapi = AdvApi();
  if (!advapi.Bind(false) || !advapi.ServiceManager()) return false;
  UniqueServiceHandle service(
      advapi.OpenServiceW(advapi.ServiceManager(), record.text, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!service) {
    const DWORD error = GetLastError();
    return error == ERROR_SERVICE_DOES_NOT_EXIST || error == ERROR_SERVICE_MARKED_FOR_DELETE;
  }
  // Only a service under one of the product's own names.
  if (!IsProductServiceName(record.text)) return false;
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
