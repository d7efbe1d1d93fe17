#pragma once
// Deleting the files and folders the log names. Whatever is in use is deleted at the next restart instead.
#include <windows.h>

#include "UndoContext.h"

// Deletes one file a record of `kind` names (read-only or not), which lies below the allowed folder `root`: refused
// when a junction or link lies on the way down from the root, when the file is a link or a folder, or when what
// was opened is not the named file in an allowed place. It is opened as itself and deleted through that handle. A
// missing file counts as deleted. A file in use is scheduled for deletion at the next restart.
bool DeleteLoggedFile(DWORD kind, const wchar_t* path, const wchar_t* root, UndoContext& context);

// Removes the folder with everything in it. Reparse points (junctions, symbolic links) met on the way are removed
// as links; what they point at is never entered. A folder whose contents wait for the restart is removed then too.
bool RemoveFolderTree(const wchar_t* folder, UndoContext& context);

// Removes the folder only when it is empty (or holds only what waits for the restart, in which case it goes at
// the restart too). A folder that still holds something counts as done.
bool RemoveFolderIfEmpty(const wchar_t* folder, UndoContext& context);

// The log is kept until everything else is undone: the walks above leave it and the folders that hold it. Once the
// log is gone, this removes those folders, deepest first. False when a folder of a removed tree stays.
bool RemoveFoldersLeftForTheLog(UndoContext& context);
