#include "LogRecords.h"

#include <cwchar>

#include "log/InstallationMarks.h"

namespace {

struct Collection {
  LogContents* contents;
  const wchar_t* productName;
};

// "<product> <version>", the record the setup writes before it changes anything.
bool IsInstallationRecord(const LogRecord& record, const wchar_t* productName) {
  const size_t length = wcslen(productName);
  return record.kind == kLogKindPreviousVersion && length > 0 && wcsncmp(record.text, productName, length) == 0 &&
         record.text[length] == L' ' && record.text[length + 1] != L'\0';
}

bool Collect(const LogRecord& record, void* context) {
  auto* collection = static_cast<Collection*>(context);
  LogContents* contents = collection->contents;
  if (contents->records.size() >= kMaxLogRecords) {
    contents->tooManyRecords = true;
    return false;
  }
  contents->records.push_back(record);
  if (IsInstallationRecord(record, collection->productName)) contents->installationRecord = true;
  if (record.kind == kLogKindText) {
    if (wcscmp(record.text, kInstallationCompleteNote) == 0) contents->installationComplete = true;
    if (wcscmp(record.text, kZeroSuccessNote) == 0 && record.value == 1) contents->zeroSuccess = true;
  }
  return true;
}

}  // namespace

LogReading ReadLogContents(const wchar_t* logPath, bool showOpenError, const wchar_t* productName,
                           LogContents* contents) {
  *contents = LogContents{};
  UIFile_V2 log(logPath, showOpenError, true);
  if (log.Failed()) return LogReading::CannotOpen;
  log.CollectReadProblems();
  Collection collection{contents, productName};
  if (!log.ForEachRecord(Collect, &collection)) return LogReading::CannotOpen;
  contents->problems = log.ReadProblems();
  if (contents->problems.Any() || contents->tooManyRecords) return LogReading::Damaged;
  if (contents->records.empty() || !contents->installationRecord) return LogReading::NotInstallation;
  return LogReading::Read;
}

std::vector<size_t> UndoOrder(const std::vector<LogRecord>& records) {
  std::vector<size_t> order;
  order.reserve(records.size());
  for (size_t i = records.size(); i-- > 0;)
    if (KindOf(records[i]) == kLogKindFirstCommand) order.push_back(i);
  for (size_t i = records.size(); i-- > 0;)
    if (KindOf(records[i]) != kLogKindFirstCommand) order.push_back(i);
  return order;
}
