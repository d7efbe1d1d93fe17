#pragma once
// The distribution as the build made it: checked against setup.exe's manifest before any of its files is used.
#include <windows.h>

#include "../engine/DistributionCheck.h"
#include "../foundation/Handles.h"
#include "SetupApp.h"

// The check's work (hashing every named file) starts when the object is made, on a thread of its own, so that it
// runs while the main window is being made; Finish waits for it and judges at the point where the files are first
// needed. Whatever way the run ends, the object waits for the thread before it goes.
class DistributionIntegrityCheck {
 public:
  explicit DistributionIntegrityCheck(const CSetupApp& app);
  ~DistributionIntegrityCheck();
  DistributionIntegrityCheck(const DistributionIntegrityCheck&) = delete;
  DistributionIntegrityCheck& operator=(const DistributionIntegrityCheck&) = delete;

  // True when every file the manifest names is there as named and no program, library or driver it does not name is
  // beside them (or setup.exe carries no manifest: the run's log says so). Otherwise the user is told which file,
  // the diagnostic log gets the line, and the result is false: nothing has been changed yet.
  bool Finish();

 private:
  static DWORD WINAPI Run(void* parameter);
  void Verify();

  const CSetupApp& app_;
  UniqueHandle thread_;
  bool verified_ = false;  // verdict_ and elapsed_ hold the result
  DistributionVerdict verdict_;
  DWORD elapsed_ = 0;
};
