#pragma once
// The access list of the credentials pipe: only the accounts the management server connects as may open it
// (the administrators, the system account and the server's own account where this computer knows it).
#include <windows.h>

#include "../platform/DaclAttributes.h"

class PipeSecurity {
 public:
  PipeSecurity() = default;
  ~PipeSecurity();
  PipeSecurity(const PipeSecurity&) = delete;
  PipeSecurity& operator=(const PipeSecurity&) = delete;

  // Builds the descriptor for `serverAccount`. False when it cannot be built: the pipe is then not made.
  bool Create(const wchar_t* serverAccount);
  SECURITY_ATTRIBUTES* Attributes() { return attributes_.Attributes(); }
  // True when the server account was found and is in the list.
  bool NamesServerAccount() const { return accountSid_ != nullptr; }

 private:
  void Release();

  PSID administrators_ = nullptr;
  PSID system_ = nullptr;
  PSID accountSid_ = nullptr;  // LocalAlloc'ed
  DaclAttributes attributes_;
};
