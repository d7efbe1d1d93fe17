#pragma once
// The uninstaller's command line: the full path of the uninstall log, then one-letter switches.
#include <windows.h>

struct UninstallOptions {
  wchar_t logPath[MAX_PATH] = {};
  wchar_t diagnosticLogPath[MAX_PATH] = {};  // -L "<file>" before the log path: the diagnostic log goes there
  bool silent = false;       // -S: no question, no window
  bool zeroSuccess = false;  // -Z: 0 on success, 1 on failure
  bool rollback = false;     // -R, passed by the setup only: undo an installation that did not finish, unasked
};

// Parses the arguments after the program name. The log path may hold blanks and need not be quoted (the
// installed-programs entry writes it bare), so switches are taken from the end: each trailing blank-separated
// token of a dash or slash and one letter is a switch. False when no log path remains, a quote is not closed,
// or the path does not fit in MAX_PATH characters. A leading -L takes a quoted file for the diagnostic log.
bool ParseUninstallCommandLine(const wchar_t* arguments, UninstallOptions* options);
