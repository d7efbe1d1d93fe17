#pragma once
// What the program group holds: the product's shortcuts, one subfolder of shortcuts per chosen utility, and the
// product's entry in the startup folder.
#include <windows.h>

// groupFolder: the group's folder (no trailing backslash needed); installFolder ends with a backslash. Rebuilds
// the group from nothing, records it for the uninstaller, and stops at the first part that fails.
bool CreateProgramGroupContent(const wchar_t* groupFolder, const wchar_t* installFolder);
