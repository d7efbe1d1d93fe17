#pragma once
// Copying one file: the data copy, the comparison that skips identical files, and replacement at restart.
#include <windows.h>

class SourceCheck;

// What the data copy did when it returned true.
struct DataCopyOutcome {
  bool cancelled = false;  // the user confirmed the termination question
  bool failed = false;     // a read or write failed midway; the error was shown
  bool identical = false;  // the destination already held the same file and was left alone
  bool movedAside = false; // the destination was in use: it was renamed and is deleted at the next restart
};

// Copies source over destination in 8192-byte blocks unless both are already equal. False only when the destination
// cannot be opened for writing, even after moving it aside. `knownSource` (optional) is the source's entry from the
// folder search that found it, which saves looking it up again. With `check` every byte read is checked, and a copy
// whose bytes differ fails (outcome.failed) before it is finished; a destination that is already the same file is
// judged by its own bytes, and the source is not read.
bool WriteFileCopy(const wchar_t* source, const wchar_t* destination, DataCopyOutcome* outcome, bool wow64,
                   const WIN32_FIND_DATAW* knownSource = nullptr, SourceCheck* check = nullptr);

// 0 when A and B are equal under mode (bit 0: size, bit 1: last-write time; either bit also compares contents).
int CompareFiles(const wchar_t* fileA, const wchar_t* fileB, int mode);

// Puts a copy of source in place of destination at the next restart. False when that could not be arranged; then
// nothing is left staged or scheduled. With `check`, the replacement is put in place only when its bytes are the
// named file's.
bool CopyAtReboot(const wchar_t* source, const wchar_t* destination, bool wow64, const SourceCheck* check = nullptr);

// Shows the failure of a file's copy (the file is not copied and the copy phase stops), with the system's reason.
void ShowDataCopyError(const wchar_t* path, DWORD error);

// Copies source to destination when the destination is missing, recording the copy for the uninstaller.
bool CopyIfMissing(const wchar_t* destination, const wchar_t* source, bool wow64);

