#pragma once
// The service records (kind 10): the setup records each service it creates or finds; the uninstaller stops and
// deletes the installation's own.
#include "LogRecords.h"
#include "UndoContext.h"

#include <vector>

// The setup's side, in ServiceRecords.cpp (the undo is in ServiceUndo.cpp, which the setup does not link).
// Records a service for the uninstaller (kind 10, with the 64-bit mark under WOW64): created by this installation,
// or already there before it, in which case the uninstaller leaves it.
bool LogServiceRecord(const wchar_t* name, bool createdByInstallation, bool wow64);
// Whether the uninstaller will take the service for the installation's own: its first record in the log says it
// was made, or the log has none and the service is not there before the installation registers it.
bool LogServiceIsInstallations(const wchar_t* name, bool thereBefore, bool wow64);

// The uninstaller's side.
// Notes, before anything is undone, the services whose first record in the log says they were there before the
// installation (value kServiceRecordExisted): they are kept whatever later records say.
void NoteServicesThereBefore(const std::vector<LogRecord>& records, UndoContext& context);

// True when the service is gone, marked for deletion, or was never there. A service there before the installation
// is kept; one under a name that is not the product's is refused. A service that does not stop is
// deleted at the next restart, which the run then asks for.
bool UndoServiceRecord(const LogRecord& record, UndoContext& context);
