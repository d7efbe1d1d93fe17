#include "FileRecords.h"

#include "log/UninstallLog.h"

namespace {

DWORD SideKind(DWORD kind, bool wow64) { return wow64 ? kind | kLogKind64BitSide : kind; }

}  // namespace

bool RecordFolder(DWORD kind, const wchar_t* folder) { return LogAddRecord(kind, folder, 0, true); }

bool RecordShortcut(const wchar_t* linkFile, bool skipIfPresent) {
  return LogAddRecord(kLogKindShortcut, linkFile, 0, skipIfPresent);
}

bool RecordProgramGroup(const wchar_t* groupFolder) { return LogAddRecord(kLogKindProgramGroup, groupFolder, 0, true); }

bool RecordFileCopiedMissing(const wchar_t* destination, bool wow64) {
  return LogAddRecord(SideKind(kLogKindFileCopiedMissing, wow64), destination, 0, true);
}

bool RecordStagedReplacement(const wchar_t* staged, bool wow64) {
  return LogAddRecord(SideKind(kLogKindStagedReplacement, wow64), staged, 0, true);
}

bool RecordSharedCountToRaise(const wchar_t* file, DWORD countFound, bool wow64) {
  return LogAddRecord(SideKind(kLogKindSharedCountToRaise, wow64), file, countFound, false);
}

bool RecordSharedFileCounted(const wchar_t* file, bool wow64) {
  return LogAddRecord(SideKind(kLogKindSharedFile, wow64), file, 0, false);
}

bool SharedFileCountedBefore(const wchar_t* file, bool wow64) {
  return LogFindRecord(SideKind(kLogKindSharedFile, wow64), file, nullptr, false);
}
