#pragma once
// -L <file>: the diagnostic log of the run goes to the file the administrator named.
#include "SetupApp.h"

// Moves the diagnostic log to `app.diagnosticLogPath` when one was given. A file that cannot be written is
// reported once (a line in the log where it stays and, in an interactive run, a warning) and the run goes on.
void ApplyLogSwitch(const CSetupApp& app);
