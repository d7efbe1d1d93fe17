#pragma once
// Removal of a folder the setup or the uninstaller made, with whatever was put into it: the link-safe walk of
// TreeRemoval with the long-path file calls.
#include <windows.h>

#include "DotEntry.h"

// Deletes the folder (with or without a trailing backslash); when recursive, first every file and subfolder in
// it, read-only or not. A junction or symbolic link (the folder itself or one met on the way) is removed as a link:
// what it points at is never entered. True when the folder is gone afterwards.
bool RemoveFolderTree(const wchar_t* folder, bool recursive);

// What the walk learns of each entry: its attributes as found. Tests stand in here for the links that Wine 8 cannot
// make (it refuses FSCTL_SET_REPARSE_POINT and does not follow the folder links it makes).
struct FolderTreeProbes {
  DWORD (*attributes)(const wchar_t* path, DWORD found);
};
FolderTreeProbes& ActiveFolderTreeProbes();
