#pragma once
// Undoing the file records: folders (kinds 0, 4, 7, 18), shared files (1), copied files (2) and shortcuts (3).
#include "LogRecords.h"
#include "UndoContext.h"

// True when the record was undone or there was nothing left to undo.
bool UndoFileRecord(const LogRecord& record, UndoContext& context);
