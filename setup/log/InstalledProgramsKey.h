#pragma once
// Where the product's entry in the system's list of installed programs lives, and its removal, which the setup's
// rollback and the uninstaller share.
#include <windows.h>

#include "../foundation/WString.h"

extern const wchar_t kInstalledProgramsKey[];  // "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"

// kInstalledProgramsKey followed by the product's name.
WString InstalledProgramsEntryKey(const wchar_t* productName);
// Deletes the product's entry with everything below it; false for an empty name.
bool RemoveInstalledProgramsEntry(const wchar_t* productName);
