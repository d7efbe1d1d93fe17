#include "LogRecords.h"

#include <cwchar>

#include "app/InstallationMarks.h"
#include "engine/UIFileV2.h"

namespace {

bool Collect(const LogRecord& record, void* context) {
  auto* contents = static_cast<LogContents*>(context);
  if (contents->records.size() >= kMaxLogRecords) return false;
  contents->records.push_back(record);
  if (record.kind == kLogKindText) {
    if (wcscmp(record.text, kInstallationCompleteNote) == 0) contents->installationComplete = true;
    if (wcscmp(record.text, kZeroSuccessNote) == 0 && record.value == 1) contents->zeroSuccess = true;
  }
  return true;
}

}  // namespace

bool ReadLogContents(const wchar_t* logPath, bool showErrors, LogContents* contents) {
  *contents = LogContents{};
  UIFile_V2 log(logPath, showErrors, true);
  if (log.Failed()) return false;
  return log.ForEachRecord(Collect, contents);
}

std::vector<size_t> UndoOrder(const std::vector<LogRecord>& records) {
  std::vector<size_t> order;
  order.reserve(records.size());
  // Kinds 5, 24, 7, 24 give the order 3, 1, 2, 0.
  for (size_t i = records.size(); i-- > 0;)
    if (KindOf(records[i]) == kLogKindFirstCommand) order.push_back(i);
  for (size_t i = records.size(); i-- > 0;)
    if (KindOf(records[i]) != kLogKindFirstCommand) order.push_back(i);
  return order;
}
