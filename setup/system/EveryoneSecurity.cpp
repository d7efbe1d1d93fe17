/*
 * Makes the world group's SID and a single access entry for it, which attributes_ turns into list
 * and descriptor; the SID is owned here and freed on release.
 */
#include "EveryoneSecurity.h"

#include "AdvApiDll.h"

EveryoneSecurity::~EveryoneSecurity() { Release(); }

void EveryoneSecurity::Release() {
  attributes_.Reset();
  if (sid_) AdvApi().FreeSid(sid_);
  sid_ = nullptr;
}

bool EveryoneSecurity::Create(DWORD rights) {
  Release();
  CAdvAPIDll& advapi = AdvApi();
  if (!advapi.Bind(false)) return false;

  // Authority 1 with the one sub-authority 0 gives S-1-1-0, Everyone.
  SID_IDENTIFIER_AUTHORITY world = {{0, 0, 0, 0, 0, 1}};
  if (!advapi.AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &sid_)) {
    sid_ = nullptr;
    return false;
  }

  EXPLICIT_ACCESS_A access{};
  access.grfAccessPermissions = rights;
  access.grfAccessMode = SET_ACCESS;                         // 2
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;  // 3
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;                 // 0
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;    // 5
  // With TRUSTEE_IS_SID this field carries the SID pointer, not text.
  access.Trustee.ptstrName = static_cast<LPSTR>(sid_);
  if (attributes_.Create(1, &access)) return true;
  Release();
  return false;
}
