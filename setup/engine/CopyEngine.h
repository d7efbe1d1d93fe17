#pragma once
// The copy phase: moves the distribution's files to the machine, folder by folder, as the copy plan lays out.
#include <windows.h>

#include "log/EngineMessages.h"
#include "foundation/LongPath.h"

// What the copy phase runs around the files for what the caller knows and the engine does not (the utilities).
struct CopyPhaseSteps {
  bool (*beforeFiles)() = nullptr;  // before the files are copied; its result is not used
  bool (*afterFiles)() = nullptr;   // after the files, whatever happened to them; false fails the phase
  // A program of the install folder whose "uninstall" command the uninstaller runs (recorded last); nullptr: none.
  const wchar_t* uninstallProgram = nullptr;
};

// The copy phase, run once by the copy worker: the copy plan (CopyPlan.h) for this run, with `around`'s steps.
// `dialog` is the copy-progress dialog (may be nullptr).
bool CopyAllFiles(HWND dialog, const CopyPhaseSteps& around);
// Bytes in all files below `folder` (which ends in a backslash); a folder that cannot be listed counts 0.
ULONGLONG GetDistributionSize(const wchar_t* folder);
// Copies every entry of sourceFolder matching `pattern` into destinationFolder, recursively. Both folders end in a
// backslash. A missing source folder and a folder that cannot be made are shown under `messages`, at every depth.
bool CopyTree(const wchar_t* sourceFolder, const wchar_t* destinationFolder, bool checkShared, bool wow64,
              const wchar_t* pattern, MessageRule messages);
// One file of the plan. False stops the whole copy phase. `knownSource` (optional) is the source's entry from the
// folder search that found it.
bool CopyDistributionFile(const wchar_t* source, const wchar_t* destination, bool checkShared, bool wow64,
                          const WIN32_FIND_DATAW* knownSource = nullptr);

