#pragma once
// Checks the distribution against the manifest embedded in setup.exe before any of its files is used.
#include <windows.h>

#include <vector>

#include "DistributionManifest.h"

enum class DistributionFault {
  None,
  Differs,        // a named file has another size or other contents
  Missing,        // a named file is not there (or cannot be read)
  ForeignProgram  // a program, library or driver the manifest does not name
};

struct DistributionVerdict {
  DistributionFault fault = DistributionFault::None;
  wchar_t file[MAX_PATH] = {};  // relative path of the file at fault
  int unnamedFiles = 0;         // other files the manifest does not name (copied, and logged one by one)
  int hashedFiles = 0;          // named files judged by their bytes; the others by their presence and size
};

// Compares every named file below `sourceFolder` (ending in a backslash) with its entry: programs, libraries and
// drivers by their bytes (hashed), the files that are only copied by their presence and size (the copy hashes those
// in its own read); then looks for files the manifest does not name. Stops at the first fault.
DistributionVerdict VerifyDistribution(const wchar_t* sourceFolder, const std::vector<ManifestEntry>& manifest);

// Programs, libraries and drivers by their extension: what runs or loads code.
bool IsCodeFile(const wchar_t* name);

// The folders of the distribution whose files the manifest does not name are still copied from, into the install
// folder's translation and help folders (a translation or help pages an administrator added). Unnamed files
// anywhere else are not copied, scanned, loaded or run. `relativePath` is below the distribution's root.
bool IsUncheckedCopyArea(const wchar_t* relativePath);
