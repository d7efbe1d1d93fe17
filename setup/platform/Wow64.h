#pragma once
// The 32-bit setup on 64-bit Windows: WOW64 detection, file-system redirection and the native processor.
#include <windows.h>

// Processor types of the native system information.
constexpr DWORD kProcessorIntel386 = 386;
constexpr DWORD kProcessorIntel486 = 486;
constexpr DWORD kProcessorIntelPentium = 586;
constexpr DWORD kProcessorItanium = 2200;
constexpr DWORD kProcessorAmd64 = 8664;

// True when this 32-bit process runs under WOW64 (answer cached for the process).
bool IsWow64();
// The processor type of the machine, not of the emulation (cached).
DWORD GetNativeProcessorType();
inline bool IsNative64BitProcessor() {
  const DWORD type = GetNativeProcessorType();
  return type == kProcessorAmd64 || type == kProcessorItanium;
}

// Switches file-system redirection off for one block when constructed with true; reverts only what it switched.
class WowRedirectionGuard {
 public:
  explicit WowRedirectionGuard(bool disable);
  ~WowRedirectionGuard();
  WowRedirectionGuard(const WowRedirectionGuard&) = delete;
  WowRedirectionGuard& operator=(const WowRedirectionGuard&) = delete;

 private:
  void* oldValue_ = nullptr;
  bool disabled_ = false;
};
