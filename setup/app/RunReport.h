#pragma once
// What the diagnostic log says about a run as a whole: who started it, on what Windows, and how it ended.
#include "../log/ExitCode.h"

class CSetupApp;

// The setup's version, the command line, the Windows generation and the flags the run found.
void ReportRunStart(const CSetupApp& app, const wchar_t* commandLine);
// The choices the command line made.
void ReportRunChoices(const CSetupApp& app);
