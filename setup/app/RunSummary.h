#pragma once
// What a deployment script reads at the end of every run's diagnostic log: the checks the run made, each with its
// verdict, and one closing line of blank-separated key=value pairs:
//   Summary: run=install|check result=... exit=N reason=... found=VERSION|none|unknown offered=VERSION
class CSetupApp;
class WizardReports;

// Why a run ended before it installed. The first reason noted in a run is the one the summary gives.
enum class RunStop {
  None,
  Window,          // the main window could not be made
  OtherProduct,    // another product of the family is installed
  CommandLine,     // the command line was rejected
  Distribution,    // the distribution does not match its manifest
  WindowsVersion,  // the distribution has no main program for this Windows
  LogFolder,       // the folder for the uninstall log cannot be used
  Server,          // the management server did not give this setup its rights
  Rights,          // no administrator rights
  Com,             // COM could not be initialised
  OtherSetup,      // the product was installed by another setup program
  EarlierLog,      // the earlier installation's uninstall log is damaged
  FolderTrust,     // users without administrator rights can change the install folder
  Destination,     // the install folder cannot be used or made
  FreeSpace,       // not enough free disk space
  Cancelled,       // the user cancelled
  Installation,    // a phase of the installation failed (rolled back)
};

// Notes why the run ends, unless a reason is noted already.
void NoteRunStop(RunStop reason);
// One line "Check <name>: passed" or "Check <name>: FAILED", with the detail in parentheses when given. A failed
// check notes `reason` (over any other); the same check passing later takes it back.
void ReportCheck(const wchar_t* name, bool passed, RunStop reason, const wchar_t* detail = nullptr);
// A check that the run does not need: "Check <name>: not needed (<why>)".
void ReportCheckNotNeeded(const wchar_t* name, const wchar_t* why);

// The wizard's checks report through the same lines and reasons.
WizardReports& RunSummaryReports();

// Reads the version of the installed product (when there is one) and the version the distribution offers; called
// once after the earlier installation is known and before anything is installed.
void CaptureRunVersions(const CSetupApp& app);
// The closing summary line for the run's exit code.
void ReportRunSummary(const CSetupApp& app, int exitCode);
// The reason's name as the summary gives it ("free-space", "none"...).
const wchar_t* RunStopName(RunStop reason);
// Resets what a run noted, for the next run in the same process.
void ResetRunSummary();
