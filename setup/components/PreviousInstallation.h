#pragma once
// Detection of an earlier installation of the product: through its entry among the installed programs and the
// uninstall log that this setup left in the install folder.
#include <windows.h>

class CSetupApp;

// Sets upgrade, installedByOtherSetup, abortSetup and, for an upgrade, destinationFolder (the earlier install
// folder), uninstallLogPath (the earlier log), versionChanged and, when the version is the same, programGroupName.
// Runs before the command line is read: a log named but missing is only noted (ShowPreviousInstallationNotice).
void DetectPreviousInstallation(CSetupApp& app);

// The uninstall command's log, as named by an uninstall command "\"<uninstaller>\" <log>[ -X]...": trailing
// one-letter switches are dropped. False when the command has no quoted program followed by a blank.
bool UninstallCommandLogPath(const wchar_t* command, wchar_t (&logPath)[MAX_PATH]);

// The earlier installation's log was named but is missing: in an interactive run the user is told that the run
// goes on as a first installation. Nothing otherwise.
void ShowPreviousInstallationNotice();

// The earlier installation's log that was found damaged at start-up (earlierLogDamaged), else empty.
const wchar_t* DamagedEarlierLog();
