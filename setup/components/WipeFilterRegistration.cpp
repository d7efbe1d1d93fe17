#include "WipeFilterRegistration.h"

#include "../log/RegistryRoots.h"
#include "../integration/DriverService.h"
#include "../integration/MinifilterInstance.h"
#include "../engine/RecordedKeys.h"

namespace {

constexpr wchar_t kFilterName[] = L"MftWipeFilter";
constexpr wchar_t kFilterGroup[] = L"FSFilter Security Enhancer";
constexpr wchar_t kFilterDependencies[] = L"FltMgr\0";  // the list's closing NUL follows
constexpr wchar_t kFilterDisplayName[] = L"Tarvel file system filter";
constexpr wchar_t kInstanceKey[] = L"System\\CurrentControlSet\\services\\MftWipeFilter\\Instances\\MftWipeFilter";

}  // namespace

bool RegisterWipeFilterDriver() {
  // The service is recorded by its registration, so that a removal takes it away again; the instance key is
  // recorded too, for a service that existed before and stays.
  return InstallDriverService(DriverServiceParams{kFilterName, kFilterGroup, kFilterDependencies, kStartOnDemand,
                                                  nullptr, kFilterDisplayName, false, false,
                                                  kServiceFileSystemDriver}) &&
         CreateRecordedKey(HKEY_LOCAL_MACHINE, kRegViewDefault, kInstanceKey) &&
         WriteMinifilterInstance(kFilterName, L"1", 0);
}
