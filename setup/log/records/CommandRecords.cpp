#include "CommandRecords.h"

#include "log/UninstallLog.h"

bool RecordUninstallCommand(const wchar_t* commandLine) {
  return LogAddRecord(kLogKindUninstallCommand, commandLine, 0, true);
}

bool RecordFirstCommand(const wchar_t* commandLine) { return LogAddRecord(kLogKindFirstCommand, commandLine, 0, true); }

bool RecordBusDriverRemoval(const wchar_t* commandLine) {
  return LogAddRecord(kLogKindBusDriverRemoval, commandLine, 0, true);
}

bool RecordWipeRemoval(const wchar_t* removalEntry) { return LogAddRecord(kLogKindWipeRemoval, removalEntry, 0, true); }
