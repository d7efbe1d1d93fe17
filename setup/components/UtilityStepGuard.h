#pragma once
// The frame of one utility's registry action: what happens when the action ends, whichever way it ends.
#include <windows.h>

#include "../foundation/WString.h"

class UtilityStepGuard {
 public:
  // Reads the utility's choice from the catalogue; an unknown name counts as installed separately (untouched).
  explicit UtilityStepGuard(const wchar_t* name);
  // For a utility not installed separately: after a failure, shows "Error in registry settings installation
  // (or uninstallation) of <name>"; after success, removes a left-out utility's files.
  ~UtilityStepGuard();
  UtilityStepGuard(const UtilityStepGuard&) = delete;
  UtilityStepGuard& operator=(const UtilityStepGuard&) = delete;

  bool Chosen() const { return chosen_; }
  bool SeparatelyInstalled() const { return separatelyInstalled_; }
  void MarkFailed() { succeeded_ = false; }

 private:
  const wchar_t* name_;
  bool chosen_;
  bool separatelyInstalled_;
  bool succeeded_ = true;
};

// "%1".."%9" of pattern replaced by args[0..count-1]; other text is kept as it is.
const wchar_t* FormatPositional(WString& out, const wchar_t* pattern, const wchar_t* const* args, int count);
