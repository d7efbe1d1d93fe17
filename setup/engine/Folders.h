#pragma once
// Folders the installation creates, recorded so that the uninstaller removes them.
#include <windows.h>

// True for the "." and ".." entries a folder listing holds besides its real contents.
bool IsDotEntry(const wchar_t* name);
// True when the path names an existing folder.
bool FolderExists(const wchar_t* folder);
// Creates `folder` (no trailing backslash needed) and its missing parents, recording each created folder in the
// uninstall log with `logKind`. True when the folder exists afterwards.
bool LFCreateDirectory(const wchar_t* folder, DWORD logKind);
