#pragma once
// The records of the uninstall log as the uninstaller replays them.
#include <windows.h>

#include <vector>

#include "engine/LogRecordLine.h"

constexpr wchar_t kZeroSuccessNote[] = L"ZeroSuccess";
// Far more records than an installation writes; bounds the memory a damaged or hostile log can claim.
constexpr size_t kMaxLogRecords = 100000;

struct LogContents {
  std::vector<LogRecord> records;  // in file order
  bool installationComplete = false;  // the setup's completion note; without it the log belongs to a rollback
  bool zeroSuccess = false;
};

// Reads the whole log read-only. Malformed lines are reported by the log code and skipped. False when the log
// cannot be opened (reported when showErrors is set).
bool ReadLogContents(const wchar_t* logPath, bool showErrors, LogContents* contents);

// The order in which records are undone, as indexes into records: every kind 24 command first, then all other
// records, both newest first.
std::vector<size_t> UndoOrder(const std::vector<LogRecord>& records);

// The kind proper, without the 64-bit side bit.
inline DWORD KindOf(const LogRecord& record) { return record.kind & ~kLogKind64BitSide; }
inline bool Is64BitSide(const LogRecord& record) { return (record.kind & kLogKind64BitSide) != 0; }
