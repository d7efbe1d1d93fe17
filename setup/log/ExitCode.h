#pragma once
// The process exit code that deployment scripts read.

// runLoopResult: 0 failed, 1 installed, 2 restart cannot be prepared in server mode, 4 cancelled.
// An installation that needs a restart gives 3; under zeroSuccess 0 and 1 swap places.
int ShapeExitCode(int runLoopResult, long rebootRequired, bool zeroSuccess);

// The process exit code and what it tells a deployment script.
void ReportExitCode(const wchar_t* program, int exitCode, bool zeroSuccess);
// The meaning of an exit code of the setup or the uninstaller.
const wchar_t* ExitCodeMeaning(int exitCode, bool zeroSuccess);
