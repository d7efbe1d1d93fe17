#include "SysDll.h"

bool CSysDll::LoadIfNeeded(bool alteredSearchPath, const wchar_t* name, bool showErrorsFlag) {
  if (module) return true;
  if (!Load(alteredSearchPath, name, nullptr, showErrorsFlag ? 1 : 0)) return false;
  version = VersionRecord{};
  version.size = sizeof version;
  FARPROC getVersion = nullptr;
  if (!Lookup("DllGetVersion", showErrors, &getVersion)) {
    // Not released as a system library of the expected kind: give it back, so that the next
    // LoadIfNeeded tries again instead of taking the held library for a good one.
    Free();
    status = kLookupFailed;
    return false;
  }
  using DllGetVersionFn = HRESULT(CALLBACK*)(VersionRecord*);
  reinterpret_cast<DllGetVersionFn>(reinterpret_cast<void*>(getVersion))(&version);
  return true;
}
