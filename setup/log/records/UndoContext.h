#pragma once
// What the undo actions share during one run: what went wrong, what waits for a restart, and the running
// program, which deletes itself only at the next restart.
#include <windows.h>

#include <vector>

#include "PathGuard.h"
#include "log/EarlierValueRecords.h"
#include "log/LogRecordLine.h"

struct ScheduledPath {
  wchar_t path[kUndoPathChars];
};

struct FolderAfterLog {
  wchar_t path[kUndoPathChars];
  bool onlyIfEmpty;  // a folder that held the install folder: it stays when it holds something else
};

struct SharedFileSeen {
  wchar_t path[MAX_PATH];
  bool side64;
};

// A registry value whose first record says it was there before the installation, with its earlier data.
struct ValueThereBefore {
  LogRecord record;  // the kind 27 record
  EarlierValueData data;
  bool putBack = false;
};

// How long files in use may hold up one run in all, and how often they are tried again meanwhile.
constexpr int kInUseWaitMs = 5000;
constexpr int kInUseRetryMs = 250;

struct UndoContext {
  int failures = 0;             // records that could not be undone
  int inUseWaitLeftMs = kInUseWaitMs;
  bool rebootRequired = false;  // something in use is deleted at the next restart
  wchar_t selfPath[MAX_PATH] = {};
  // The log goes last, once everything else is undone; the folders that hold it wait for it.
  wchar_t logPath[MAX_PATH] = {};
  std::vector<FolderAfterLog> foldersAfterLog;  // deepest first
  bool selfScheduled = false;   // the running program was met in a removed folder and is deleted at the restart
  std::vector<ScheduledPath> scheduled;  // everything scheduled for deletion at the restart, in order
  std::vector<SharedFileSeen> sharedFilesSeen;  // shared files whose count this run lowered already
  std::vector<SharedFileSeen> sharedFilesCounted;  // shared files with a record of a raised count (kind 1)
  // Registry keys removed only when empty, once everything else is undone (whatever order their records came in).
  std::vector<LogRecord> containers;
  // Services whose first record says they were there before the installation: kept, whatever later records say.
  std::vector<LogRecord> servicesThereBefore;
  // Values whose first record says they were there before: their data is put back, whatever later records say.
  std::vector<ValueThereBefore> valuesThereBefore;
};
