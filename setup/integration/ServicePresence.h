#pragma once
// Whether a service is there before the setup registers it. A service marked for deletion (removed while it still
// ran, say, and gone at the next restart) is going, not there: a setup run right after a removal must not take
// the product's own service for another's.
#include <windows.h>

enum class ServicePresence { Absent, Present, BeingDeleted };

// Asks the service manager the setup has bound. A service that cannot be looked at counts as present: the setup
// must not take what may be another's.
ServicePresence FindService(const wchar_t* name);
