#pragma once
// The free space of a drive, asked the way each Windows generation answers.
#include <windows.h>

struct DriveSpace {
  ULONGLONG freeBytes = 0;  // what this user may still write there
  DWORD clusterBytes = 0;   // every file takes whole clusters; 0 when unknown
};

// The root of the drive that holds `path`: "C:\" or "\\server\share\". False when the path names neither.
bool DriveRoot(const wchar_t* path, wchar_t (&root)[MAX_PATH]);

using DriveSpaceQuery = bool (*)(const wchar_t* root, DriveSpace* space);
// GetDiskFreeSpaceExW where the system has it (95 OSR2 and later), else GetDiskFreeSpace. False when the drive
// does not answer.
bool QueryDriveSpace(const wchar_t* root, DriveSpace* space);
// For tests: answers in place of the system; nullptr restores it.
void SetDriveSpaceQuery(DriveSpaceQuery query);
