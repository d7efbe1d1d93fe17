#pragma once
// A system library that reports its version through "DllGetVersion"; loading fails without that export.
#include "Dll.h"

class CSysDll : public CDll {
 public:
  // The record filled by "DllGetVersion" (20 bytes: size, major, minor, build, platform id).
  struct VersionRecord {
    DWORD size;
    DWORD major;
    DWORD minor;
    DWORD build;
    DWORD platformId;
  };
  static_assert(sizeof(VersionRecord) == 20);

  virtual ~CSysDll() = default;
  // True at once when a library is held; otherwise loads it and reads its version.
  virtual bool LoadIfNeeded(bool alteredSearchPath, const wchar_t* name, bool showErrors);
  const VersionRecord& Version() const { return version; }

 protected:
  VersionRecord version{};
};
