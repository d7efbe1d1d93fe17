#pragma once
// Undoing the registry records: key trees (kind 5), containers removed only when empty (26), values (16), values
// that were there before and get their earlier data back (27), the product key's unnamed value (22), the
// "zavud.dll" system hook entry (14) and the device-class filters (9: keyboard and mouse, 21: disk drives).
#include "LogRecords.h"
#include "UndoContext.h"

// True when the record was undone or there was nothing left to undo. Containers (kind 26, and kind 5 records that
// name a container rather than a key of the product) are only noted in the context.
bool UndoRegistryRecord(const LogRecord& record, UndoContext& context);

// Notes, before anything is undone, the values whose first record (kind 16 or 27, in file order) says they were
// there before the installation, with the earlier data recorded for them.
void NoteValuesThereBefore(const std::vector<LogRecord>& records, UndoContext& context);

// Removes the noted containers that hold no value anywhere now (only empty keys, if any), deepest first; one that
// still holds something stays and counts as done. Each is reported through `report`; a failure is counted in the context.
bool RemoveEmptyContainers(UndoContext& context, void (*report)(const LogRecord&, bool));

// Takes every whole entry `name` (ignoring case) out of a blank-separated list such as "AppInit_DLLs", with one of
// the blanks around it, so that "a.dll zavud.dll" becomes "a.dll" and "zavud.dll " becomes "". Returns whether
// anything was taken out.
bool RemoveListedName(wchar_t* list, const wchar_t* name);
// Takes every entry `name` (ignoring case) out of a multi-string of `bytes` bytes, in a buffer that holds at least
// one character more; *bytes gets the new size. Returns whether anything was taken out.
bool RemoveMultiStringEntry(wchar_t* multiString, DWORD* bytes, const wchar_t* name);
