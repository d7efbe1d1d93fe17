#pragma once
// The manifest of the distribution that the build embeds in setup.exe: every file's relative path, size and
// SHA-256, so that one signature on setup.exe covers every file beside it.
#include <windows.h>

#include <vector>

#include "../foundation/Sha256.h"

struct ManifestEntry {
  wchar_t path[MAX_PATH];  // relative to the distribution's root, with backslashes
  wchar_t key[MAX_PATH];   // the path with ASCII letters in upper case, the order of the entries
  ULONGLONG size;
  BYTE digest[kSha256Bytes];
  int line;
};

constexpr WORD kManifestResourceId = 300;  // RCDATA

// Reads manifest text: lines "<64 hex digits> <decimal size> <relative path>", UTF-8, ended by a line feed (a
// carriage return before it is allowed). False, with the number of the first bad line, when a line breaks the
// form, a path is not a plain relative path (empty, rooted, a drive, "..", a stream) or does not fit, or a path
// comes twice.
bool ParseManifest(const char* text, size_t size, std::vector<ManifestEntry>* entries, int* badLine);

enum class ManifestSource { Loaded, Absent, Damaged };
// The manifest embedded in `module` (nullptr: the running program).
ManifestSource LoadEmbeddedManifest(HMODULE module, std::vector<ManifestEntry>* entries, int* badLine);

// The entry of `relativePath` (compared without regard to the case of ASCII letters), or nullptr.
const ManifestEntry* FindManifestEntry(const std::vector<ManifestEntry>& entries, const wchar_t* relativePath);

// The running setup's manifest, loaded on first use and kept for the run.
const std::vector<ManifestEntry>& RunManifest(ManifestSource* source, int* badLine);
