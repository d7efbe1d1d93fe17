#include "ServiceRecords.h"

#include "log/UninstallLog.h"

bool LogServiceRecord(const wchar_t* name, bool createdByInstallation, bool wow64) {
  const DWORD kind = wow64 ? kLogKindService | kLogKind64BitSide : kLogKindService;
  // A service that one run created and a repeated run found stays the installation's own.
  const DWORD created = 0;
  if (!createdByInstallation && LogFindRecord(kind, name, &created, false)) return true;
  return LogAddRecord(kind, name, createdByInstallation ? 0 : kServiceRecordExisted, true);
}

bool LogServiceIsInstallations(const wchar_t* name, bool thereBefore, bool wow64) {
  const DWORD kind = wow64 ? kLogKindService | kLogKind64BitSide : kLogKindService;
  // A "was there" record is written only while no "made" record is in the log, so one in the log is the first.
  const DWORD existed = kServiceRecordExisted;
  if (LogFindRecord(kind, name, &existed, false)) return false;
  const DWORD created = 0;
  return !thereBefore || LogFindRecord(kind, name, &created, false);
}
