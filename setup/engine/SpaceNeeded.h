#pragma once
// What the copy phase will write on each drive, against what each drive has free: counted before anything is
// written, so that a short drive stops the run while it can still lose nothing.
#include <windows.h>

#include "DriveSpace.h"

struct DriveNeed {
  wchar_t root[MAX_PATH];
  ULONGLONG neededBytes;
  DriveSpace space;
  bool answered;  // the drive told its free space
};

constexpr int kMaxNeedDrives = 8;
struct SpaceEstimate {
  DriveNeed drives[kMaxNeedDrives];
  int count = 0;
};

// Counts the bytes the copy into `installFolder` (ending in a backslash) will write, per drive, in whole clusters:
// a file that is already there with the same size and time counts nothing (the copy skips it or rewrites it in
// place), one in use counts twice (the old one stays until the next restart), one of another size counts the
// difference. False when a destination does not fit a path or names no drive.
bool EstimateSpaceNeeded(const wchar_t* installFolder, SpaceEstimate* estimate);

// True when the drive has room for what it needs (a drive that does not tell passes).
inline bool HasRoom(const DriveNeed& drive) { return !drive.answered || drive.neededBytes <= drive.space.freeBytes; }
