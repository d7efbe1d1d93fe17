#pragma once
// The product's place in the shell: its shell extension and the container file type, written once per registry
// view (the default view, and the 64-bit view on 64-bit Windows).
#include <windows.h>

// False at the first write that fails (and is not skipped by the user).
bool WriteProductShellIntegration(DWORD view);
// The default view, then on 64-bit Windows the 64-bit view with the library of the 64-bit shared folder.
bool WriteProductShellIntegrationInEachView();
