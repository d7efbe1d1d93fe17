#pragma once
// The records of the uninstall log as the uninstaller replays them.
#include <windows.h>

#include <vector>

#include "log/LogRecordLine.h"
#include "log/UIFileV2.h"

constexpr wchar_t kZeroSuccessNote[] = L"ZeroSuccess";
// Far more records than an installation writes; bounds the memory a damaged or hostile log can claim.
constexpr size_t kMaxLogRecords = 100000;

struct LogContents {
  std::vector<LogRecord> records;  // in file order
  bool installationComplete = false;  // the setup's completion note
  bool zeroSuccess = false;
  bool installationRecord = false;  // the record of the installation itself: the product name and its version
  bool tooManyRecords = false;       // more than kMaxLogRecords: the newest would be missing
  LogReadProblems problems;
};

enum class LogReading {
  Read,            // every line is a record, and the log records an installation of the product
  CannotOpen,      // reported by the log code when asked to
  Damaged,         // a line that is no record, a line that may have been cut, a broken binary record, or too many
  NotInstallation  // no records, or none of the installation itself
};

// Reads the whole log read-only. Nothing is reported but a log that cannot be opened (when showOpenError is set):
// the caller reports the rest once. productName names the product whose installation record is looked for.
LogReading ReadLogContents(const wchar_t* logPath, bool showOpenError, const wchar_t* productName,
                           LogContents* contents);

// The order in which records are undone, as indexes into records: every kind 24 command first, then all other
// records, both newest first.
std::vector<size_t> UndoOrder(const std::vector<LogRecord>& records);

// The kind proper, without the 64-bit side bit.
inline DWORD KindOf(const LogRecord& record) { return record.kind & ~kLogKind64BitSide; }
inline bool Is64BitSide(const LogRecord& record) { return (record.kind & kLogKind64BitSide) != 0; }
