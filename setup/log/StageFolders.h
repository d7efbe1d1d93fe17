#pragma once
// The stage folders setup runs keep below the running log's folder, named after the run's process.
#include <windows.h>

extern const wchar_t kStagePrefix[];  // "Stage-"

// "Stage-<hex>", the name of a stage folder.
bool IsStageFolderName(const wchar_t* name);
// Removes the stages of runs that are no longer running from `runningLogFolder`.
void RemoveStaleStages(const wchar_t* runningLogFolder);
