#pragma once
// Security attributes that grant the world group the given rights, for objects that every user of the
// machine must reach (component keys and files, the server client's objects, named mutexes).
#include <windows.h>

#include "DaclAttributes.h"

constexpr DWORD kEveryoneAllAccess = 0x10000000;    // generic all, for the component actions
constexpr DWORD kEveryoneMutexAccess = 0x801F0002;  // for named mutexes

class EveryoneSecurity {
 public:
  EveryoneSecurity() = default;
  ~EveryoneSecurity();
  EveryoneSecurity(const EveryoneSecurity&) = delete;
  EveryoneSecurity& operator=(const EveryoneSecurity&) = delete;

  // Builds the descriptor through the advapi32 binding. False when a step fails (always on the
  // 95/98/Me family, which has no security); what was built is released.
  bool Create(DWORD rights);
  // Null until Create succeeded: callers then fall back on default security.
  SECURITY_ATTRIBUTES* Attributes() { return attributes_.Attributes(); }
  PSECURITY_DESCRIPTOR Descriptor() const { return attributes_.Descriptor(); }

 private:
  void Release();

  PSID sid_ = nullptr;
  DaclAttributes attributes_;
};
