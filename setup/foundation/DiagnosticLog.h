#pragma once
// The run's diagnostic log: "Quellsafe Setup.log" in the temporary folder, UTF-8 with a byte-order mark, one
// time-stamped line per event, so that an administrator can tell why a silent installation failed. Writing it
// never changes the outcome of a run: when the log cannot be written, nothing is written.
#include <windows.h>

namespace Diag {

// Starts the log of this run. A new run keeps the previous log as "Quellsafe Setup.1.log"; with `continueCurrent`
// (the rollback a setup started) the lines go on at the end of the current log instead.
void Start(bool continueCurrent);
// Starts the log in the file at `path` instead: continued at its end with `continueCurrent` (the rollback of a
// setup whose log is there), else created or replaced. False, with the system's error code, when it cannot be
// written; the log is then not started.
bool StartAt(const wchar_t* path, bool continueCurrent, DWORD* error);
// Moves the running log to the file at `path` (created or replaced): what this run wrote so far is copied there
// and the lines go on in it; the old place keeps a line that says where. False, with the system's error code,
// when `path` cannot be written: the log then stays where it is.
bool MoveTo(const wchar_t* path, DWORD* error);
// The file the lines go to; empty when no log is written.
const wchar_t* CurrentPath();
// Closes the log; later lines are dropped.
void Stop();
bool Active();

// One line; printf-style with the program's own conversions (%s wide text).
void Line(const wchar_t* format, ...);
// "<what> <object>: <system error text> (<code>)".
void Failure(const wchar_t* what, const wchar_t* object, DWORD error);

// The log's path for this user; false when the temporary folder is unknown.
bool LogPath(wchar_t (&path)[MAX_PATH], bool previous);

// Logs the start and end of a phase of the run with their times.
class Phase {
 public:
  explicit Phase(const wchar_t* name);
  ~Phase();
  Phase(const Phase&) = delete;
  Phase& operator=(const Phase&) = delete;
  void SetResult(bool succeeded) { succeeded_ = succeeded; }

 private:
  const wchar_t* name_;
  DWORD startTicks_;
  bool succeeded_ = true;
};

}  // namespace Diag
