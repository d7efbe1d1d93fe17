#pragma once
// Removal of a folder the setup made, with whatever was put into it.
#include <windows.h>

// Deletes the folder (with or without a trailing backslash); when recursive, first every file and subfolder in
// it, read-only or not. True when the folder is gone afterwards.
bool RemoveFolderTree(const wchar_t* folder, bool recursive);
