#pragma once
// The access list of the uninstall log, of the folder that holds the log of a running installation, and of the
// install and shared folders the setup makes: the administrators and the system account change them, users only
// read them, and nothing is inherited from the folder above (a folder made in "C:\" would let authenticated users
// modify what it holds).
#include <windows.h>

class LogFileSecurity {
 public:
  // forFolder: the entries are passed on to the files the folder holds.
  explicit LogFileSecurity(bool forFolder = false);
  ~LogFileSecurity();
  LogFileSecurity(const LogFileSecurity&) = delete;
  LogFileSecurity& operator=(const LogFileSecurity&) = delete;

  // nullptr on the 95/98/Me family, which has no access lists, and where the list cannot be built: the caller
  // then creates the object with default security.
  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }
  // True where files carry access lists (the NT family) and the list could not be built.
  bool Missing() const { return needed_ && !descriptor_; }
  PSECURITY_DESCRIPTOR Descriptor() const { return descriptor_; }

 private:
  bool needed_ = false;
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// Test seam: how the access-list calls are found in advapi32, so that a case can play an older Windows that lacks
// some of them. The shipped program never changes it (GetProcAddress).
using AclCallLookup = FARPROC (*)(HMODULE module, const char* name);
void SetAclCallLookup(AclCallLookup lookup);
