#pragma once
// The files the list-file ties to utilities: whether the copy takes them, and their removal when a utility is
// left out.
#include <windows.h>

// The copy filter. With a destination, source is a full path in the source folder: its destination is noted for
// each utility that lists it, and the file is needed when one of them is chosen (and not installed separately).
// Without a destination, source is a listed path: needed when a utility that lists it is chosen. A file no
// utility lists is always needed.
bool IsSharedFileNeeded(const wchar_t* destination, const wchar_t* source);

// Deletes what the copy phase met of the utility's files that no chosen utility still needs. Nothing for a
// utility installed separately. Failures are not reported.
void RemoveDeselectedUtilityFiles(const wchar_t* name);
