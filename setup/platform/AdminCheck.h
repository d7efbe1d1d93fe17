#pragma once
// Whether the user may install: on NT, the advapi32 binding holds a service manager opened with all
// access. Always true on the 95/98/Me family. The first call binds advapi32 for the whole process.
class CAdvAPIDll;

// With retry, a binding without a manager tries to open it once more and keeps what it got.
bool CheckAdministratorPrivileges(bool retry = false);
// The same on a given binding (the process-wide one above).
bool CheckAdministratorPrivileges(CAdvAPIDll& binding, bool retry);
