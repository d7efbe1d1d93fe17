#pragma once
// The registry records: key trees (kind 5), containers removed only when empty (26), values (16), values that were
// there before and get their earlier data back (27, written by log/EarlierValueRecords), the product key's unnamed
// value (22), the "zavud.dll" system hook entry (14) and the device-class filters (9: keyboard and mouse, 21: disk
// drives). The setup writes each through its Record function before it makes the change; the uninstaller undoes it.
#include "LogRecords.h"
#include "UndoContext.h"

// The setup's side, in RegistryRecords.cpp (the undo is in RegistryUndo.cpp, which the setup does not link).
// Each adds its record to this run's uninstall log; false when it could not be written.
// A key of `root` in `view` (kind 5, or 26 for a container that goes only when empty).
bool RecordRegistryKey(HKEY root, DWORD view, const wchar_t* keyPath, DWORD kind = kLogKindRegistryKey);
// A value the setup writes: "key path\value name" of `root` in `view`.
bool RecordRegistryValue(HKEY root, DWORD view, const wchar_t* valueText);
// The product key whose unnamed value marks it as the product's.
bool RecordProductKeyDefault(HKEY root, const wchar_t* keyPath);
// The "zavud.dll" entry of the system hook list; side64: the 64-bit view's list.
bool RecordSystemHookEntry(bool side64);
// The keyboard and mouse filters, and the disk drives' volume filter.
bool RecordInputFilters();
bool RecordVolumeFilter();

// The uninstaller's side.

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
