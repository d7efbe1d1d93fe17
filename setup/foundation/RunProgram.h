#pragma once
// Starts one of the product's programs: normally, hidden, under a user token, or elevated.
#include <windows.h>

struct RunProgramOptions {
  bool wait = false;                 // wait without limit; the exit code goes to *exitCode
  bool hidden = false;               // start with the window hidden
  const wchar_t* workingFolder = nullptr;
  // The program file itself; nullptr: the system takes it from the command line, searching for it and trying
  // each blank of an unquoted path as its end.
  const wchar_t* applicationName = nullptr;
  bool elevate = false;              // ask for elevation when the token is limited or services can't be managed
  HWND owner = nullptr;              // owner of an elevation prompt
  HANDLE userToken = nullptr;        // attached to the primary thread of a suspended start
  DWORD extraCreationFlags = 0;
};

// Returns the process handle (the caller closes it), nullptr after a successful wait (the handle is then
// already closed), or INVALID_HANDLE_VALUE on failure with the system error code in *exitCode.
// primaryThread and processId are optional out slots.
HANDLE RunProgram(const wchar_t* commandLine, const RunProgramOptions& options, DWORD* exitCode,
                  HANDLE* primaryThread = nullptr, DWORD* processId = nullptr);

// Splits "program" parameters or program parameters; false when the program part is longer than
// 260 characters or a quote is not closed.
bool SplitCommandLine(const wchar_t* commandLine, wchar_t (&program)[MAX_PATH], const wchar_t** parameters);
