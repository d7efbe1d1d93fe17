#pragma once
// The wipe utilities' registry action: their settings keys, App Path, Recycle Bin command and start-up entry.
// The wipe service's set-up (task keys, service, policy library, logon notification, file-system filter) is not
// part of it yet.
#include <windows.h>

// False at the first write that fails (and is not skipped by the user). Nothing for separately installed ones.
bool WipeUtilitiesAction();
