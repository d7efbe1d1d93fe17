#pragma once
// Undoes an installation that did not complete, by running the uninstaller over the log written so far.

// True when the uninstaller was started.
bool RunRollback();
