#pragma once
// Which undo action a record belongs to.
#include "LogRecords.h"
#include "UndoContext.h"

// Notes, before anything is undone, what the log says was there before the installation (services, values): the
// first record of each decides.
void PrepareUndo(const std::vector<LogRecord>& records, UndoContext& context);
// The record names a change to undo (notes, markers and unknown kinds do not).
bool IsUndoRecord(const LogRecord& record);
// Undoes one record; a record that cannot be undone is counted in context.failures.
void UndoRecord(const LogRecord& record, UndoContext& context);
// Writes into the diagnostic log whether a record was undone.
void ReportUndo(const LogRecord& record, bool done);
