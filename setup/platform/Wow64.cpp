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

// What the system says of the process and the machine does not change while it runs: asked once, then kept.
class ProcessPlace {
 public:
  bool IsWow64() {
    if (isWow64_ == -1) {
      isWow64_ = 0;
      using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
      auto isWow64Process = KernelFunction<IsWow64ProcessFn>("IsWow64Process");
      if (!isWow64Process) return false;
      BOOL answer = FALSE;
      if (!isWow64Process(GetCurrentProcess(), &answer)) return false;
      isWow64_ = answer ? 1 : 0;
    }
    return isWow64_ > 0;
  }

  DWORD NativeProcessorType() {
    if (processorType_ == 0) {
      SYSTEM_INFO info = {};
      using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
      auto getNative = KernelFunction<GetNativeSystemInfoFn>("GetNativeSystemInfo");
      if (getNative) {
        getNative(&info);
      } else {
        GetSystemInfo(&info);
      }
      processorType_ = info.dwProcessorType;
    }
    return processorType_;
  }

 private:
  LONG isWow64_ = -1;  // -1: not asked yet
  DWORD processorType_ = 0;
};

ProcessPlace& ThisProcess() {
  static ProcessPlace place;
  return place;
}

}  // namespace

bool IsWow64() { return ThisProcess().IsWow64(); }

DWORD GetNativeProcessorType() { return ThisProcess().NativeProcessorType(); }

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
