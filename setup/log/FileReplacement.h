#pragma once
// Replacing a file that exists as a whole. The new bytes go to a temporary file beside it (same folder, so the same
// volume), made new and so protected like its folder; once written and flushed it takes the old file's place in one
// step. A copy stopped at any moment (a Stop, a read error, a full disk, a killed process) leaves the old file as it
// was: at worst a temporary file is left beside it, which the next copy of that file and the uninstaller remove.
#include <windows.h>

#include "../foundation/WString.h"

// "<file>.qsnew": the replacement being written. The uninstaller judges it as the file it replaces.
extern const wchar_t kReplacementSuffix[];
// "<file>.qsold": on 95/98/Me, the old file for the moment between its move aside and the new file's move in.
extern const wchar_t kReplacedFileSuffix[];

// Creates the temporary file for destination's replacement (removing one a stopped copy left); its path in `temp`.
HANDLE CreateReplacementFile(const wchar_t* destination, WString* temp);

enum class ReplacementCommit {
  Replaced,    // the temporary file now has the destination's name
  MovedAside,  // the destination was in use: renamed to "<name>_toBeDeleted", which goes at the next restart
  InUse,       // the destination could be neither replaced nor moved: nothing changed, the temporary file stays
};
// Puts the finished, closed temporary file in place of destination. `existingAttributes` are the destination's:
// read-only and hidden go only at the moment of the replacement, and come back when it fails.
ReplacementCommit CommitReplacement(const wchar_t* temp, const wchar_t* destination, DWORD existingAttributes);

// Copies source to a temporary file beside destination and puts it in place (`CopyFileW` semantics, whole or not
// at all). False when the copy or the replacement failed; destination is then as it was.
bool ReplaceWithCopy(const wchar_t* source, const wchar_t* destination);

// What a stopped replacement left beside destination: the temporary file goes; on 95/98/Me an old file moved aside
// comes back when nothing has its name, and goes otherwise.
void RemoveReplacementLeftovers(const wchar_t* destination);
