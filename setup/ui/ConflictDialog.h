#pragma once
// The question asked when the distribution holds another version of a shared file that already exists.
#include <windows.h>

// Shows the question about the files of the last comparison. Returns 2 when the user confirmed the
// termination, otherwise 1 with the choice in the high 16 bits (1 overwrite, 2 overwrite all, 3 skip, 4 skip all).
int AskVersionConflict(HWND owner);
// Makes the shared-file check ask through this dialog.
void InstallVersionConflictDialog();
