#pragma once
// Undoing a service record (kind 10): the service is stopped and deleted.
#include "LogRecords.h"
#include "UndoContext.h"

// True when the service is gone, marked for deletion, or was never there. A service recorded as there before the
// installation (value kServiceRecordExisted) is kept. A service that does not stop is
// deleted at the next restart, which the run then asks for.
bool UndoServiceRecord(const LogRecord& record, UndoContext& context);
