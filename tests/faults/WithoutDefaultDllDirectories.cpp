// The start-up's lookup in the test build of a Windows that lacks SetDefaultDllDirectories (XP, Vista, 7 without its
// update): every other call is the system's.
#include <windows.h>

#include "foundation/LibrarySearch.h"

namespace {

FARPROC WithoutDefaultDirectories(HMODULE module, const char* name) {
  return lstrcmpA(name, "SetDefaultDllDirectories") == 0 ? nullptr : GetProcAddress(module, name);
}

}  // namespace

LibraryEntryLookup StartUpLibraryLookup() { return WithoutDefaultDirectories; }
