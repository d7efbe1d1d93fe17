#include "AdminCheck.h"

#include "../foundation/OsVersion.h"

bool CheckAdministratorPrivileges() {
  // Always true on the 95/98/Me family; on NT the service manager must open with all access.
  return CanManageServices();
}
