#include "ServerClient.h"

#include "../foundation/OsVersion.h"
#include "../foundation/TextLayer.h"

bool AcquireServerPrivilege(const wchar_t*) {
  // A setup that can already manage services (and every 95/98/Me setup) needs nothing from the server.
  // Obtaining rights from the server itself is not supported yet, so any other user fails here.
  if (Sys::IsNarrowPlatform()) return true;
  return CanManageServices();
}
