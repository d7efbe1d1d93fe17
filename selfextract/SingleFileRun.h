#pragma once
// The single-file release's run: checks itself, unpacks the distribution into a folder of its own, runs
// setup.exe from there with the same command line, hands back its exit code and removes the folder.
#include <windows.h>

// The switches of the setup's command line that decide how a run that ends before setup.exe reports it: -S, -B and -Q
// show no message (only the diagnostic log says why), -Z and -B make a failure 1 instead of 0, -L names the file
// the diagnostic log goes to. Values are read as the setup reads them (quoted, or up to the next blank), so a
// folder named "-S" is not the switch.
struct SingleFileSwitches {
  bool silent = false;
  bool zeroSuccess = false;
  wchar_t logFile[MAX_PATH] = {};  // as given; empty without -L
};
SingleFileSwitches ReadSingleFileSwitches(const wchar_t* arguments);

// `self` is the single file's own path, `unpackParent` the folder the unpack folder is made in (the Windows
// folder), `arguments` the command line after the program's name. Returns the process exit code.
int RunSingleFile(HINSTANCE instance, const wchar_t* self, const wchar_t* unpackParent, const wchar_t* arguments);
