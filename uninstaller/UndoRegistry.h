#pragma once
// Undoing the registry records: key trees (kind 5), values (16), the product key's unnamed value (22), the
// "zavud.dll" system hook entry (14) and the device-class filters (9: keyboard and mouse, 21: disk drives).
#include "LogRecords.h"
#include "UndoContext.h"

// True when the record was undone or there was nothing left to undo.
bool UndoRegistryRecord(const LogRecord& record, UndoContext& context);

// Takes every whole entry `name` (ignoring case) out of a blank-separated list such as "AppInit_DLLs", with one of
// the blanks around it, so that "a.dll zavud.dll" becomes "a.dll" and "zavud.dll " becomes "". Returns whether
// anything was taken out.
bool RemoveListedName(wchar_t* list, const wchar_t* name);
// Takes every entry `name` (ignoring case) out of a multi-string of `bytes` bytes, in a buffer that holds at least
// one character more; *bytes gets the new size. Returns whether anything was taken out.
bool RemoveMultiStringEntry(wchar_t* multiString, DWORD* bytes, const wchar_t* name);
