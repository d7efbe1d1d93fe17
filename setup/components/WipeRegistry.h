#pragma once
// The wipe utilities' registry action: their settings keys, App Path, Recycle Bin command and start-up entry, and
// when they are chosen the wipe service's set-up.
#include <windows.h>

// False at the first write that fails (and is not skipped by the user). Nothing for separately installed ones.
bool WipeUtilitiesAction();
