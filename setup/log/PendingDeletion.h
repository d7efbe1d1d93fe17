#pragma once
// Deletions that wait for the next restart. The uninstaller queues its own file in the Windows folder for deletion
// (a running program cannot delete itself); a setup that puts the file there again before that restart takes the
// deletion back, or the restart would take the new installation's uninstaller.
#include <windows.h>

// Takes every pending deletion of `path` off the system's list (NT: "PendingFileRenameOperations"). Renames and
// replacements of the file stay. True when nothing waits to delete the file afterwards.
bool CancelPendingDeletion(const wchar_t* path);

// Takes a replacement staged for the next restart off the list: the rename of `staged` into its target and the
// deletion of that target scheduled with it (95/98/Me: its line in WININIT.INI's [Rename]). True when nothing is
// left that would put it in place.
bool CancelPendingReplacement(const wchar_t* staged);
