#pragma once
// Folders the installation creates, recorded so that the uninstaller removes them.
#include <windows.h>

#include "../foundation/FolderTree.h"
#include "../foundation/DotEntry.h"
#include "../platform/FolderAtUse.h"

// True when the path names an existing folder.
bool FolderExists(const wchar_t* folder);
// Creates `folder` (no trailing backslash needed) and its missing parents, recording each created folder in the
// uninstall log with `logKind`. What it finds there, or what appears there meanwhile, is judged on the folder
// opened at that moment (see MakeOrOpenFolder): a link, a file, or a folder that was there and others can change
// (by `role`'s rules) is refused, with the reason in the diagnostic log. True when the folder exists afterwards and
// was not refused. Without a role: folders above the install folder (kind 18) by the rules of a folder above,
// others by the rules of one that holds the product.
bool LFCreateDirectory(const wchar_t* folder, DWORD logKind);
bool LFCreateDirectory(const wchar_t* folder, DWORD logKind, FolderRole role);
