#include "AdminCheck.h"

#include "../foundation/TextLayer.h"
#include "AdvApiDll.h"

bool CheckAdministratorPrivileges(CAdvAPIDll& binding, bool retry) {
  if (Sys::IsNarrowPlatform()) return true;  // the 95/98/Me family has no rights to check
  if (!binding.Bind(false)) return false;
  if (!binding.CheckBoundFunction("CAdvAPIDll::CheckAdministratorPrivileges", 395,
                                  reinterpret_cast<FARPROC>(reinterpret_cast<void*>(binding.Functions().openSCManagerA)),
                                  true)) {
    return false;
  }
  if (binding.ServiceManager()) return true;
  return retry && binding.ReopenServiceManager();
}

bool CheckAdministratorPrivileges(bool retry) { return CheckAdministratorPrivileges(AdvApi(), retry); }
