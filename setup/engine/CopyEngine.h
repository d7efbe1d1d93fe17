#pragma once
// The copy plan: moves the distribution's files to the machine, folder by folder, for the running system.
#include <windows.h>

#include "log/EngineMessages.h"
#include "foundation/LongPath.h"

// The copy phase, run once by the copy worker; `dialog` is the copy-progress dialog (may be nullptr).
bool CopyAllFiles(HWND dialog);
// Bytes in all files below `folder` (which ends in a backslash); a folder that cannot be listed counts 0.
ULONGLONG GetDistributionSize(const wchar_t* folder);
// Copies every entry of sourceFolder matching `pattern` into destinationFolder, recursively. Both folders end in a
// backslash. A missing source folder and a folder that cannot be made are shown under `messages`, at every depth.
bool CopyTree(const wchar_t* sourceFolder, const wchar_t* destinationFolder, bool checkShared, bool wow64,
              const wchar_t* pattern, MessageRule messages);
// Copies the maker's shared folders next to the install folder.
bool CopySharedFolder(const wchar_t* installFolder, const wchar_t* sourceRoot);
// One file of the plan. False stops the whole copy phase. `knownSource` (optional) is the source's entry from the
// folder search that found it.
bool CopyDistributionFile(const wchar_t* source, const wchar_t* destination, bool checkShared, bool wow64,
                          const WIN32_FIND_DATAW* knownSource = nullptr);

// One folder of the distribution and where the copy phase puts it on this system, in the copy phase's order.
struct CopyTreeStep {
  wchar_t source[kCopyPathChars];       // ends in a backslash
  wchar_t destination[kCopyPathChars];  // ends in a backslash
  bool wow64;                     // the destination is a 64-bit location
};
constexpr int kMaxCopyTreeSteps = 10;
// The folders the copy phase copies into `installFolder` and the system's folders; the count, or -1 when a path
// does not fit.
int ListCopyTrees(const wchar_t* installFolder, CopyTreeStep (&steps)[kMaxCopyTreeSteps]);
