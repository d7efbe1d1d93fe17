#pragma once
// Carries out the actions of a step on a dialog or message box of this or another process, the way a user's
// mouse and keyboard would, and says what was done.
#include <windows.h>

#include <string>

#include "Step.h"

struct ActionOutcome {
  bool done = false;    // false: refused (disabled, hidden or missing control, no such item)
  std::wstring report;  // "click 1003 -> [x]", "press 1 FAILED: control 1 is disabled"
};

ActionOutcome PerformAction(HWND dialog, const StepAction& action);
// Types a key on the dialog as the keyboard would: the dialog is made the foreground window and the key goes
// in with SendInput, so it reaches whichever control has the focus when it is read, and the dialog's message
// loop hands it to the dialog manager (RETURN presses the default button, ESCAPE Cancel, Alt+letter the
// control of that mnemonic, TAB moves the focus). Returns false when the dialog could not be made the
// foreground window; the key is then posted to the control that has the focus now, which serves a single key
// but not a sequence that moves the focus.
bool TypeKey(HWND dialog, UINT virtualKey, bool withAlt);
