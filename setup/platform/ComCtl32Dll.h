#pragma once
// comctl32 bound at run time: the process-wide instance for the property-sheet calls, and the
// common-controls initialisation through a second instance of its own.
#include "SysDll.h"

class cComCtl32Dll : public CSysDll {};

// Loaded on first use, without altered search path and without messages; freed at process exit.
cComCtl32Dll& ComCtl32();

// "InitCommonControlsEx" with the given ICC_* class flags when the library has it, else
// InitCommonControls. False when comctl32 cannot be loaded or the call fails.
bool InitCommonControlsFor(DWORD classes);
