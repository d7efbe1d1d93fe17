#include "Wow64.h"

#include "../foundation/SystemLibrary.h"

namespace {

// kernel32 stays loaded for the life of the process; the functions looked up in it may be missing on
// older systems, so they are found by name at each use.
HMODULE KernelLibrary() {
  static HMODULE kernel = LoadLibraryA("kernel32.dll");
  return kernel;
}

template <typename Fn>
Fn KernelFunction(const char* name) {
  return LibraryEntry<Fn>(KernelLibrary(), name);
}

LONG g_isWow64 = -1;
DWORD g_processorType = 0;

}  // namespace

bool IsWow64() {
  if (g_isWow64 == -1) {
    g_isWow64 = 0;
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64Process = KernelFunction<IsWow64ProcessFn>("IsWow64Process");
    if (!isWow64Process) return false;
    BOOL answer = FALSE;
    if (!isWow64Process(GetCurrentProcess(), &answer)) return false;
    g_isWow64 = answer ? 1 : 0;
  }
  return g_isWow64 > 0;
}

DWORD GetNativeProcessorType() {
  if (g_processorType == 0) {
    SYSTEM_INFO info = {};
    using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    auto getNative = KernelFunction<GetNativeSystemInfoFn>("GetNativeSystemInfo");
    if (getNative) {
      getNative(&info);
    } else {
      GetSystemInfo(&info);
    }
    g_processorType = info.dwProcessorType;
  }
  return g_processorType;
}

WowRedirectionGuard::WowRedirectionGuard(bool disable) {
  if (!disable) return;
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  auto disableRedirection = KernelFunction<DisableFn>("Wow64DisableWow64FsRedirection");
  if (disableRedirection) disabled_ = disableRedirection(&oldValue_) != FALSE;
}

WowRedirectionGuard::~WowRedirectionGuard() {
  if (!disabled_) return;
  using RevertFn = BOOL(WINAPI*)(PVOID);
  auto revert = KernelFunction<RevertFn>("Wow64RevertWow64FsRedirection");
  if (revert) revert(oldValue_);
}
