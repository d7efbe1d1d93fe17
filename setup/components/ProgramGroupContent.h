#pragma once
// What the program group holds: the product's shortcuts, one subfolder of shortcuts per chosen utility, and the
// product's entry in the startup folder.
#include <windows.h>

constexpr int kShortcutNameChars = 1024;  // as many as a text of the string table may hold

// groupFolder: the group's folder (no trailing backslash needed); installFolder ends with a backslash. Rebuilds
// the group from nothing, records it for the uninstaller, and stops at the first part that fails.
bool CreateProgramGroupContent(const wchar_t* groupFolder, const wchar_t* installFolder);

// The file name (without ".lnk") of shortcut string nameId: its text in the active translation when that is a plain
// file name, else the English text. A language file may come over plain HTTP and the setup runs elevated.
bool ShortcutName(UINT nameId, wchar_t (&name)[kShortcutNameChars]);
