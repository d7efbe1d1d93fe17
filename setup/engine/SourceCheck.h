#pragma once
// What the copy checks of a distribution file in its own read: the bytes it read hash to the manifest's entry.
// The copy feeds it every block it reads and asks before the copy is put in place, so that a file that changed
// after the distribution's check (or that a file server answers differently the second time) never reaches the
// machine.
#include <windows.h>

#include "../foundation/Sha256Pipeline.h"

struct ManifestEntry;

class SourceCheck {
 public:
  explicit SourceCheck(const ManifestEntry& entry) : entry_(entry) {}
  void Read(const BYTE* bytes, DWORD count);
  // True once more bytes were read than the named file has: the rest need not be read.
  bool ReadTooMuch() const;
  // True when what was read is the named file, byte for byte. Ends the check.
  bool Matches();
  // True when the file at `path` (one the setup wrote before, say) holds the named bytes: read and hashed whole.
  bool FileMatches(const wchar_t* path) const;
  // The size of the named file.
  bool SizeMatches(ULONGLONG size) const;

 private:
  const ManifestEntry& entry_;
  Sha256Pipeline hash_;
  ULONGLONG read_ = 0;
};

// The entry of a file of the distribution (`source`, a full path below the distribution's root); nullptr without a
// manifest or when the manifest does not name the file.
const ManifestEntry* ManifestEntryOfSource(const wchar_t* source);
// True when the run has a manifest.
bool RunHasManifest();
// The part of `source` below the distribution's root, or nullptr when it lies elsewhere.
const wchar_t* RelativeToDistribution(const wchar_t* source);
// True when the manifest names a file in `sourceFolder` (below the distribution's root, ending in a backslash) or
// below it.
bool ManifestNamesFilesBelow(const wchar_t* sourceFolder);
