#include "ServicePresence.h"

#include "../foundation/Handles.h"
#include "platform/AdvApiDll.h"

ServicePresence FindService(const wchar_t* name) {
  CAdvAPIDll& advapi = AdvApi();
  if (!advapi.Bind(false) || !advapi.ServiceManager()) return ServicePresence::Present;
  UniqueServiceHandle service(advapi.OpenServiceW(advapi.ServiceManager(), name, SERVICE_CHANGE_CONFIG));
  if (!service) {
    const DWORD error = GetLastError();
    if (error == ERROR_SERVICE_DOES_NOT_EXIST) return ServicePresence::Absent;
    if (error == ERROR_SERVICE_MARKED_FOR_DELETE) return ServicePresence::BeingDeleted;
    // Opened without the right to change it: it is there.
    UniqueServiceHandle seen(advapi.OpenServiceW(advapi.ServiceManager(), name, SERVICE_QUERY_STATUS));
    if (!seen && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) return ServicePresence::Absent;
    return ServicePresence::Present;
  }
  // A change that changes nothing: the manager refuses it only for a service marked for deletion.
  if (!advapi.ChangeServiceConfigW(service.Get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) &&
      GetLastError() == ERROR_SERVICE_MARKED_FOR_DELETE) {
    return ServicePresence::BeingDeleted;
  }
  return ServicePresence::Present;
}
