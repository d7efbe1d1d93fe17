// The common controls stay an import of setup.exe: the loader binds an import through the activation context of
// setup.exe's manifest, and so to the common controls of version 6; the system folder's copy, which a load by its
// full path would give, is of version 5. Every later load of "comctl32.dll" (the common-controls binding of the
// setup) then finds the library of version 6 in place.
#include <windows.h>
#include <commctrl.h>

extern "C" void* const commonControlsImport = reinterpret_cast<void*>(&InitCommonControls);
