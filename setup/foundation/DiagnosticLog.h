#pragma once
// The run's diagnostic log: "Quellsafe Setup.log" in the temporary folder, UTF-8 with a byte-order mark, one
// time-stamped line per event, so that an administrator can tell why a silent installation failed. Writing it
// never changes the outcome of a run: when the log cannot be written, nothing is written.
#include <windows.h>

namespace Diag {

// Why a log file was not taken, beside the system's error codes (application codes have bit 29 set).
constexpr DWORD kLogReachedThroughLink = 0x20000001;  // a link on its path or in its place, or a second name
constexpr DWORD kLogFileNotALog = 0x20000002;         // an existing file that is not one of this product's logs

// Starts the log of this run. A new run keeps the previous log as "Quellsafe Setup.1.log"; with `continueCurrent`
// (the rollback a setup started) the lines go on at the end of the current log instead.
void Start(bool continueCurrent);
// Starts the log in the file at `path` instead: continued at its end with `continueCurrent` (the rollback of a
// setup whose log is there), else created or replaced; only an empty file or one of this product's logs is
// replaced, and never through a link. False, with the system's error code, when it cannot be
// written; the log is then not started.
bool StartAt(const wchar_t* path, bool continueCurrent, DWORD* error);
// Moves the running log to the file at `path` (created or replaced, as StartAt): what this run wrote so far is
// copied there and the lines go on in it; the old place keeps a line that says where. False, with the error code,
// when `path` cannot or may not be written: the log then stays where it is.
bool MoveTo(const wchar_t* path, DWORD* error);
// The file the lines go to; empty when no log is written.
const wchar_t* CurrentPath();
// Closes the log; later lines are dropped.
void Stop();
bool Active();

// One line; printf-style with the program's own conversions (%s wide text).
void Line(const wchar_t* format, ...);
// The text of a system error code or of one of the codes above.
void ErrorText(DWORD error, wchar_t* text, int capacity);
// "<what> <object>: <error text> (<code>)".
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
