#pragma once
// The driver file of a device-class filter ("qsfnt", "mhk", "moh") and the shared count by which its removal
// decides: a filter whose driver another installation still counts on keeps its registration. The setup (before
// it registers a filter again, and in its rollback) and the uninstaller (kinds 9 and 21) judge by this one rule.
#include <windows.h>

// How a driver file that is not there counts.
enum class MissingDriverFile {
  CountsAsStored,  // the stored count alone decides
  CountsNone,      // a missing file counts 0; a present one at least 1, also when no count is stored
};

struct ClassFilterDriver {
  wchar_t file[MAX_PATH] = {};  // "<system>\drivers\<name>.sys"; empty when the system folder cannot be read
  DWORD count = 0;              // the shared count as the rule reads it; 0 when unreadable
  bool countedElsewhere = false;  // 2 or more: another installation still counts on the driver
};

// An empty name has no driver file. `fileIsThere` tells whether the driver file exists (the caller decides in which view of the system folder);
// nullptr when the rule is MissingDriverFile::CountsAsStored.
ClassFilterDriver JudgeClassFilterDriver(const wchar_t* name, MissingDriverFile missing,
                                         bool (*fileIsThere)(const wchar_t* path) = nullptr);
