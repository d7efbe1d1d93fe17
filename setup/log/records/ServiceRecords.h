#pragma once
// Undoing a service record (kind 10): the service is stopped and deleted.
#include "LogRecords.h"
#include "UndoContext.h"

#include <vector>

// Notes, before anything is undone, the services whose first record in the log says they were there before the
// installation (value kServiceRecordExisted): they are kept whatever later records say.
void NoteServicesThereBefore(const std::vector<LogRecord>& records, UndoContext& context);

// True when the service is gone, marked for deletion, or was never there. A service there before the installation
// is kept; one under a name that is not the product's is refused. A service that does not stop is
// deleted at the next restart, which the run then asks for.
bool UndoServiceRecord(const LogRecord& record, UndoContext& context);
