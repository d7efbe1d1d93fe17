#pragma once
// Undoing the file records: folders (kinds 0, 4, 7, 18), shared files (1, and 29 for a count the setup was about to
// raise), copied files (2) and shortcuts (3).
#include "LogRecords.h"
#include "UndoContext.h"

// True when the record was undone or there was nothing left to undo.
bool UndoFileRecord(const LogRecord& record, UndoContext& context);
// Notes, before anything is undone, the shared files the log records a raised count for.
void NoteSharedFilesCounted(const std::vector<LogRecord>& records, UndoContext& context);
