#pragma once
// The copy plan: which folders of the distribution go where on the running system, with the rules of each. Made
// once; the copy phase runs it and the space estimate counts it.
#include <windows.h>

#include "../foundation/LongPath.h"

// The running Windows as the plan sees it.
struct CopyPlatform {
  bool isNT = false;
  DWORD osMajorVersion = 0;
  DWORD processor = 0;  // as GetNativeProcessorType gives it
};
// This run's platform: the version from the run's inputs, the processor from the system.
CopyPlatform RunningPlatform();

// The distribution's driver folder for a platform, and where its files go.
struct DriverFolder {
  const wchar_t* name;     // under the distribution, without a closing backslash
  bool intoDriversFolder;  // into the system folder's "drivers" (NT); else into the system folder (95/98/Me)
  bool wow64;              // the destination is a 64-bit location
  // False on an NT 5 or later processor the distribution has no drivers for: the copy leaves the driver folder out,
  // and the cipher modules are still looked for in the name given.
  bool copied;
};
DriverFolder DriverFolderFor(const CopyPlatform& platform);

enum class CopyStepKind {
  Folder,        // a folder copied into a folder of the system or the install folder
  SharedFolder,  // a folder of the maker's, beside the install folder: made and recorded before its copy
  VersionFile,   // the version file, replaced whole; only when the distribution has one
};

struct CopyStep {
  CopyStepKind kind;
  wchar_t source[kCopyPathChars];       // a folder ends in a backslash
  wchar_t destination[kCopyPathChars];  // a folder ends in a backslash
  bool checkShared;                     // its files go through the shared-file check
  bool wow64;                           // the destination is a 64-bit location
};

struct CopyPlan {
  static constexpr int kMaxSteps = 10;
  CopyStep steps[kMaxSteps];
  int count = 0;
  // The step of the driver folder, or -1 when the platform copies none.
  int driverStep = -1;
  // The folder the shared folders sit in (without its closing backslash), made before them; "" when the install
  // folder has no parent to hold them (the copy then fails there, and the estimate counts none).
  wchar_t sharedParent[kCopyPathChars];
};

// The plan for copying the distribution at `sourceRoot` into `installFolder` (both end in a backslash) on
// `platform`, in the copy phase's order: the system folders, the driver folder, the program folders, the version
// file, the shared folders. False when a path does not fit.
bool MakeCopyPlan(const wchar_t* sourceRoot, const wchar_t* installFolder, const CopyPlatform& platform,
                  CopyPlan* plan);
