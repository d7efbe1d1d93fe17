#pragma once
// Loads a system library by its full path in the system folder, never by a bare name that
// would search the program's own folder first.
#include "Handles.h"

UniqueModule LoadSystemLibrary(const wchar_t* fileName);

// The entry `name` of a loaded module as a function of type Fn, for calls that not every Windows version
// has; nullptr when the module (or the entry) is missing.
template <typename Fn>
Fn LibraryEntry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
