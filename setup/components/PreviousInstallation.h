#pragma once
// Detection of an earlier installation of the product: through its entry among the installed programs and the
// uninstall log that this setup left in the install folder.
#include <windows.h>

struct LocalizedRun;

// What the detection found, kept for the rest of the run.
struct EarlierInstallation {
  bool installedByOtherSetup = false;
  bool abortSetup = false;
  bool versionChanged = false;     // on an upgrade: the earlier log names another product version
  bool earlierLogDamaged = false;  // the earlier installation's uninstall log is not one the uninstaller can read
  // The log named by an uninstall command that was found missing at start-up; shown once the run knows whether it
  // is interactive.
  wchar_t missingLog[MAX_PATH] = {};
  // The log named by the uninstall command that holds lines the uninstaller would refuse.
  wchar_t damagedLog[MAX_PATH] = {};
};

// Sets the run's upgrade and, for an upgrade, destinationFolder (the earlier install folder), uninstallLogPath (the
// earlier log) and, when the version is the same, programGroupName; all of `found`.
// Runs before the command line is read: a log named but missing is only noted (ShowPreviousInstallationNotice).
void DetectPreviousInstallation(LocalizedRun& run, EarlierInstallation& found);

// The uninstall command's log, as named by an uninstall command "\"<uninstaller>\" <log>[ -X]...": trailing
// one-letter switches are dropped. False when the command has no quoted program followed by a blank.
bool UninstallCommandLogPath(const wchar_t* command, wchar_t (&logPath)[MAX_PATH]);

// The earlier installation's log was named but is missing: in an interactive run the user is told that the run
// goes on as a first installation. Nothing otherwise.
void ShowPreviousInstallationNotice(const EarlierInstallation& found);
