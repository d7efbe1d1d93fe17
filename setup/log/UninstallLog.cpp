#include "UninstallLog.h"

#include <cwchar>

#include "EngineContext.h"
#include "UIFileV2.h"

namespace {

const wchar_t* CurrentLogPath() { return EngineRun() ? EngineRun()->uninstallLogPath : nullptr; }

// Copies a record text to the caller, cut to capacity characters with the terminator.
void CopyOut(const wchar_t* text, wchar_t* target, DWORD capacity) {
  if (!target || capacity == 0) return;
  const size_t length = wcsnlen(text, capacity - 1);
  wmemcpy(target, text, length);
  target[length] = L'\0';
}

}  // namespace

bool LogAddRecord(DWORD kind, const wchar_t* text, DWORD value, bool skipIfPresent) {
  UIFile_V2 log(CurrentLogPath(), false, false);
  return log.AddRecord(kind, text, value, skipIfPresent);
}

bool LogFindRecord(DWORD kind, const wchar_t* text, const DWORD* value, bool showErrors) {
  UIFile_V2 log(CurrentLogPath(), showErrors, false);
  return log.FindRecord(kind, text, value);
}

bool LogReadRecord(DWORD kind, wchar_t* text, DWORD capacity, DWORD* value, bool showErrors, bool firstOnly) {
  UIFile_V2 log(CurrentLogPath(), showErrors, false);
  LogRecord record;
  if (kind == kLogKindText) {
    // The text names the note to look up; only its value is returned.
    if (!text || !log.FindRecord(kind, text, nullptr, &record)) return false;
  } else {
    if (!log.ReadRecordOfKind(kind, &record, firstOnly)) return false;
    CopyOut(record.text, text, capacity);
  }
  if (value) *value = record.value;
  return true;
}

bool LogAddText(const wchar_t* text, DWORD value) { return LogAddRecord(kLogKindText, text, value, true); }

bool LogFindText(const wchar_t* text, DWORD* value) {
  return LogReadRecord(kLogKindText, const_cast<wchar_t*>(text), 0, value, true, true);
}

DWORD LogReadPreviousVersion(const wchar_t* logPath, wchar_t* text, DWORD capacity) {
  CopyOut(L"", text, capacity);
  UIFile_V2 log(logPath, true, true);
  LogRecord record;
  if (!log.ReadRecordOfKind(kLogKindPreviousVersion, &record, false)) return 0;
  CopyOut(record.text, text, capacity);
  return static_cast<DWORD>(wcslen(record.text));
}

bool LogReadProgramGroup(const wchar_t* logPath, wchar_t* text, DWORD capacity) {
  CopyOut(L"", text, capacity);
  UIFile_V2 log(logPath, true, true);
  LogRecord record;
  if (!log.ReadRecordOfKind(kLogKindProgramGroup, &record, false)) return false;
  CopyOut(record.text, text, capacity);
  return record.text[0] != L'\0';
}

void SetLogPath(const wchar_t* path) {
  if (!EngineRun()) return;
  CopyOut(path ? path : L"", EngineRun()->uninstallLogPath, kPathChars);
}
