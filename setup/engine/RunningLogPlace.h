#pragma once
// Where the uninstall log of a first installation is kept until the install folder takes it: a folder of its own
// in the Windows folder, which only administrators can write, made with the log's access list. The setup's source
// folder is no place for it: it may be a user's download folder, or a medium or share that cannot be written.
#include <windows.h>

// "<Windows folder>\QSSetupLog" without a closing backslash; false when it does not fit MAX_PATH.
bool RunningLogFolder(wchar_t (&folder)[MAX_PATH]);
// Makes the folder when missing and puts the log's path ("...\QSSetupLog\UnInstall.log") into logPath. False
// when the folder cannot be made (the path is filled all the same).
bool PrepareRunningLog(wchar_t (&logPath)[MAX_PATH]);
// Removes the folder once it is empty: after its log moved to the install folder or was removed with the rest.
void RemoveRunningLogFolderIfEmpty();
// The log at this path is the log of a running installation (it lies in that folder).
bool IsRunningLog(const wchar_t* logPath);
