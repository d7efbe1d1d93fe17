#pragma once
// How the catalogue's flags come about in a run: what the package and the machine offer, what an earlier
// installation left, and the choice of a silent run.
#include <windows.h>

// Name of the list-file in the source folder.
extern const wchar_t kSharedFilesListName[];  // "sharedFiles.txt"

// The package and the machine: volume encryption needs Windows 2000 or later on x86 or x64; a utility with an
// uninstall entry of its own, or whose executable the package lacks, is installed separately.
void DetectUtilityAvailability();
// Which executables the install folder already holds (once per run). On an upgrade they are the choice.
void DetectInstalledUtilities(const wchar_t* installFolder);
// Availability, then "sharedFiles.txt" from the source folder (read once per run), then the installed
// executables. False when the list-file cannot be read (the installed executables are then not looked for).
bool LoadUtilityCatalogue();
// The choice of a silent run: every utility not excluded with -NO, or on an upgrade those installed before.
void ApplySilentUtilityDefaults();
// "Program Files\<executable>" of the row exists in the source folder.
bool PackageHoldsUtility(int index);

// Back to the state of a new run: the table, the map and the once-per-run marks.
void ResetUtilitySelection();
