#pragma once
// The folder the single file unpacks its distribution into: made new in a folder only administrators may change
// (the Windows folder), with an access list of its own that only administrators and the system account may change
// and that is passed on to everything in it, and removed with everything in it when the run ends. A lock file in
// it, held open while the run lasts, tells a later run whether the folder's run still goes on: a folder left by a
// run that was killed is removed by the next one.
#include <windows.h>

#include "../setup/foundation/Handles.h"

constexpr wchar_t kUnpackFolderPrefix[] = L"QSSingleFile.";

class UnpackFolder {
 public:
  UnpackFolder() = default;
  ~UnpackFolder() { Remove(0); }
  UnpackFolder(const UnpackFolder&) = delete;
  UnpackFolder& operator=(const UnpackFolder&) = delete;

  // Makes "<parent>\QSSingleFile.<process>.<n>\" and its "dist\" folder, never one that is there already.
  // False with the system's error code.
  bool Make(const wchar_t* parent, DWORD* error);
  const wchar_t* Path() const { return path_; }                  // with a closing backslash
  const wchar_t* Distribution() const { return distribution_; }  // Path() + "dist\"
  // Removes the folder with everything in it, trying again for up to `waitMs` while a program that the setup
  // started from it still runs. True when it is gone (or was never made).
  bool Remove(DWORD waitMs);

 private:
  wchar_t path_[MAX_PATH] = {};
  wchar_t distribution_[MAX_PATH] = {};
  UniqueHandle lock_;
};

// Removes the unpack folders under `parent` whose runs have ended (their lock is not held). The folders removed
// and those that could not be are reported through `report` (may be nullptr).
void RemoveLeftUnpackFolders(const wchar_t* parent, void (*report)(const wchar_t* folder, bool removed));
