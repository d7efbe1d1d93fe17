#pragma once
// What the undo actions share during one run: what went wrong, what waits for a restart, and the running
// program, which deletes itself only at the next restart.
#include <windows.h>

#include <vector>

#include "PathGuard.h"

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

struct UndoContext {
  int failures = 0;             // records that could not be undone
  bool rebootRequired = false;  // something in use is deleted at the next restart
  wchar_t selfPath[MAX_PATH] = {};
  // The log goes last, once everything else is undone; the folders that hold it wait for it.
  wchar_t logPath[MAX_PATH] = {};
  std::vector<FolderAfterLog> foldersAfterLog;  // deepest first
  bool selfScheduled = false;   // the running program was met in a removed folder and is deleted at the restart
  std::vector<ScheduledPath> scheduled;  // everything scheduled for deletion at the restart, in order
  std::vector<SharedFileSeen> sharedFilesSeen;  // shared files whose count this run lowered already
};
