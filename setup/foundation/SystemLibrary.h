#pragma once
// Loads a system library by its full path in the system folder, never by a bare name that
// would search the program's own folder first.
#include "Handles.h"

UniqueModule LoadSystemLibrary(const wchar_t* fileName);
