#include "DaclAttributes.h"

#include <utility>

#include "AdvApiDll.h"

bool DaclAttributes::Create(ULONG count, EXPLICIT_ACCESS_A* entries) {
  Reset();
  CAdvAPIDll& advapi = AdvApi();
  PACL made = nullptr;
  if (advapi.SetEntriesInAclA(count, entries, nullptr, &made) != ERROR_SUCCESS) return false;  // nothing to free
  UniqueLocalMemory acl(made);
  UniqueLocalMemory descriptor(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
  if (!descriptor || !advapi.InitializeSecurityDescriptor(descriptor.Get(), SECURITY_DESCRIPTOR_REVISION) ||
      !advapi.SetSecurityDescriptorDacl(descriptor.Get(), TRUE, made, FALSE)) {
    return false;
  }
  acl_ = std::move(acl);
  descriptor_ = std::move(descriptor);
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor_.Get();
  attributes_.bInheritHandle = FALSE;
  return true;
}

void DaclAttributes::Reset() {
  descriptor_.Reset();
  acl_.Reset();
  attributes_ = SECURITY_ATTRIBUTES{};
}
