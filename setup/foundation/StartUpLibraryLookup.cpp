// The shipped answer of the start-up's lookup seam: the system's own binding. Kept alone in its object file, so that
// a test program that defines StartUpLibraryLookup itself takes its own definition instead of this one.
#include "LibrarySearch.h"

LibraryEntryLookup StartUpLibraryLookup() { return nullptr; }
