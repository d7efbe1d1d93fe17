#include "RegistryRecords.h"

#include "log/RegistryRoots.h"
#include "log/UninstallLog.h"

bool RecordRegistryKey(HKEY root, DWORD view, const wchar_t* keyPath, DWORD kind) {
  return LogAddRecord(LogKindForView(kind, view), keyPath, GetRootIndex(root), true);
}

bool RecordRegistryValue(HKEY root, DWORD view, const wchar_t* valueText) {
  return LogAddRecord(LogKindForView(kLogKindRegistryValue, view), valueText, GetRootIndex(root), true);
}

bool RecordProductKeyDefault(HKEY root, const wchar_t* keyPath) {
  return LogAddRecord(kLogKindProductKeyDefault, keyPath, GetRootIndex(root), true);
}

bool RecordSystemHookEntry(bool side64) {
  return LogAddRecord(side64 ? kLogKindZavud | kLogKind64BitSide : kLogKindZavud, L"zavud", 0, true);
}

bool RecordInputFilters() { return LogAddRecord(kLogKindInputFilters, L"", 0, true); }

bool RecordVolumeFilter() { return LogAddRecord(kLogKindVolumeFilter, L"", 0, true); }
