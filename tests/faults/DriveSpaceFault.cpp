// The fault-injection build's answer for the free space of every drive (never shipped): when the environment
// variable QS_FAULT_FREE_BYTES holds a number, each drive reports that many bytes free, through the seam the
// free-space tests use, so that an end-to-end run meets a full disk without a drive of its own.
#include <windows.h>

#include <cstdlib>

#include "engine/DriveSpace.h"

namespace {

ULONGLONG g_freeBytes = 0;

bool AnswerFreeBytes(const wchar_t*, DriveSpace* space) {
  space->freeBytes = g_freeBytes;
  space->clusterBytes = 4096;
  return true;
}

struct FreeBytesFromEnvironment {
  FreeBytesFromEnvironment() {
    char text[32];
    const DWORD length = GetEnvironmentVariableA("QS_FAULT_FREE_BYTES", text, sizeof text);
    if (length == 0 || length >= sizeof text) return;
    g_freeBytes = std::strtoull(text, nullptr, 10);
    SetDriveSpaceQuery(AnswerFreeBytes);
  }
} g_freeBytesFromEnvironment;

}  // namespace
