#pragma once
// What the diagnostic log says about a run as a whole: who started it, on what Windows, and how it ended.
class CSetupApp;

// The setup's version, the command line, the Windows generation and the flags the run found.
void ReportRunStart(const CSetupApp& app, const wchar_t* commandLine);
// The choices the command line made.
void ReportRunChoices(const CSetupApp& app);
// The process exit code and what it tells a deployment script.
void ReportExitCode(const wchar_t* program, int exitCode, bool zeroSuccess);
// The meaning of an exit code of the setup or the uninstaller.
const wchar_t* ExitCodeMeaning(int exitCode, bool zeroSuccess);
