#include "WipeFilterRegistration.h"

#include "../engine/RegistryOps.h"
#include "../engine/UninstallLog.h"
#include "RecordedKeys.h"

namespace {

constexpr wchar_t kFilterName[] = L"MftWipeFilter";
constexpr wchar_t kInstancesKey[] = L"System\\CurrentControlSet\\services\\MftWipeFilter\\Instances";
constexpr wchar_t kInstanceKey[] = L"System\\CurrentControlSet\\services\\MftWipeFilter\\Instances\\MftWipeFilter";

// The driver service itself is made by the driver registration of the system phase. Until this step calls it,
// the service is noted in the log, and its key (which the instance brings into being) is recorded for removal.
bool RegisterFilterService() {
  return LogAddText(L"Driver service MftWipeFilter: file system driver, on demand, FSFilter Security Enhancer, "
                    L"depends on FltMgr",
                    0);
}

bool WriteMinifilterInstance() {
  return CreateRecordedKey(HKEY_LOCAL_MACHINE, kRegViewDefault, kInstanceKey) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, kInstancesKey, L"DefaultInstance", kFilterName, false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, kInstanceKey, L"Altitude", L"1", false, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, kInstanceKey, L"Flags", 0, false);
}

}  // namespace

bool RegisterWipeFilterDriver() {
  return RegisterFilterService() && WriteMinifilterInstance();
}
