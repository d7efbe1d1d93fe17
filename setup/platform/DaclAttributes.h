#pragma once
// Security attributes whose descriptor carries an access list made from explicit-access entries, built through
// the advapi32 binding. The caller decides the entries (whom, which rights); this owns the list and descriptor.
#include <windows.h>
#include <aclapi.h>

#include "../foundation/Handles.h"

class DaclAttributes {
 public:
  // Turns the entries into an access list and builds a descriptor with that list as its DACL. The binding must
  // be bound. False when a step fails, with nothing held.
  bool Create(ULONG count, EXPLICIT_ACCESS_A* entries);
  void Reset();
  // Null until Create succeeded.
  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }
  PSECURITY_DESCRIPTOR Descriptor() const { return descriptor_.Get(); }

 private:
  UniqueLocalMemory acl_;
  UniqueLocalMemory descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
};
