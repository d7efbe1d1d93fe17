#pragma once
// The wipe utility's steps around the copy phase.
#include <windows.h>

// Before the files are copied: readies the wipe service files for replacement.
bool PrepareWipeUtilityCopy();
// After the files are copied: removes the wipe service files that are no longer wanted.
bool FinishWipeUtilityCopy();
