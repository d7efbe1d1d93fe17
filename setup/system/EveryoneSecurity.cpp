#include "EveryoneSecurity.h"

#include "AdvApiDll.h"

EveryoneSecurity::~EveryoneSecurity() { Release(); }

void EveryoneSecurity::Release() {
  if (sid_) AdvApi().FreeSid(sid_);
  if (acl_) LocalFree(acl_);
  if (descriptor_) LocalFree(descriptor_);
  sid_ = nullptr;
  acl_ = nullptr;
  descriptor_ = nullptr;
  attributes_ = SECURITY_ATTRIBUTES{};
  ready_ = false;
}

bool EveryoneSecurity::Create(DWORD rights) {
  Release();
  CAdvAPIDll& advapi = AdvApi();
  if (!advapi.Bind(false)) return false;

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
  access.Trustee.ptstrName = static_cast<LPSTR>(sid_);
  if (advapi.SetEntriesInAclA(1, &access, nullptr, &acl_) != ERROR_SUCCESS) {
    acl_ = nullptr;
    Release();
    return false;
  }

  descriptor_ = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
  if (!descriptor_ || !advapi.InitializeSecurityDescriptor(descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !advapi.SetSecurityDescriptorDacl(descriptor_, TRUE, acl_, FALSE)) {
    Release();
    return false;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
  ready_ = true;
  return true;
}
