#pragma once
// Where the uninstall log of a first installation is kept until the install folder takes it: a folder of its own
// in the Windows folder, which only administrators can write, made with the log's access list. The setup's source
// folder is no place for it: it may be a user's download folder, or a medium or share that cannot be written. The
// same folder holds the languages a run downloads.
#include <windows.h>

// "<Windows folder>\QSSetupLog" without a closing backslash; false when it does not fit MAX_PATH.
bool RunningLogFolder(wchar_t (&folder)[MAX_PATH]);
// Makes the folder with its own access list when missing. One that is there is used only when it is a folder (not
// a link) owned by an administrator that only administrators can change; otherwise false, with the reason in the
// diagnostic log. `folder` gets its path without a closing backslash.
bool PrepareRunningLogFolder(wchar_t (&folder)[MAX_PATH]);
// Prepares the folder and puts this run's own log path into logPath: "...\QSSetupLog\UnInstall-<process>-<n>.log",
// a name no file has. Logs of other runs found there (killed, or still running) are named in the diagnostic log and
// left alone: they are never continued. False, with an empty logPath, when the folder cannot be used.
bool PrepareRunningLog(wchar_t (&logPath)[MAX_PATH]);
// Removes the folder once it is empty: after its log moved to the install folder or was removed with the rest.
void RemoveRunningLogFolderIfEmpty();
// The log at this path is the log of a running installation (it lies in that folder).
bool IsRunningLog(const wchar_t* logPath);
