#include "UninstallLog.h"

// Placeholder until the log file is written: nothing is stored and nothing is found.
bool LogAddRecord(DWORD, const wchar_t*, DWORD, bool) { return false; }
bool LogFindRecord(DWORD, const wchar_t*, const DWORD*, bool) { return false; }
bool LogReadRecord(DWORD, wchar_t*, DWORD, DWORD*, bool, bool) { return false; }
bool LogAddText(const wchar_t* text, DWORD value) { return LogAddRecord(kLogKindText, text, value, true); }
bool LogFindText(const wchar_t* text, DWORD* value) {
  return LogReadRecord(kLogKindText, const_cast<wchar_t*>(text), 0, value, true, true);
}
DWORD LogReadPreviousVersion(const wchar_t*, wchar_t*, DWORD) { return 0; }
bool LogReadProgramGroup(const wchar_t*, wchar_t*, DWORD) { return false; }
void SetLogPath(const wchar_t*) {}
