#pragma once
// The distribution's files the setup reads, loads or runs outside the copy (the translation library and the
// language files, the agreement, the utilities' file list, the bus driver's INF, the rollback's uninstaller) are
// read from the distribution once, hashed while they are copied into a folder of this run's own that only
// administrators can change, and used only from there once they match their manifest entry. A user who can write
// the distribution, or a file server that answers two reads differently, cannot change them after the check.
// Without a manifest (a developer's build) nothing is staged and the distribution's own files are used.
#include <windows.h>

#include "log/EngineContext.h"
#include "log/StageFolders.h"

enum class StageFault { None, Differs, Missing, NoFolder };

// Makes this run's stage folder below the running-log folder (stages that killed runs left there are removed when
// the run ends). False, with the reason in the diagnostic log, when it cannot be made; nothing is staged then. Does
// nothing without a manifest.
bool OpenDistributionStage(const wchar_t* sourceFolder);
// Stages one file the manifest names: copied and hashed in one read, kept only when it matches. A file the manifest
// does not name is not staged and is no fault. The first fault is kept for the run (StagedFault).
StageFault StageDistributionFile(const wchar_t* relativePath);
// Stages every named file below `relativeFolder` (ending in a backslash).
StageFault StageDistributionFolder(const wchar_t* relativeFolder);
// The first fault met while staging, and the file it concerns.
StageFault StagedFault(const wchar_t** relativePath);

// Where the setup reads `relativePath` (or the folder `relativePath`, ending in a backslash) from: with a manifest,
// the stage (false when the file was not staged); without one, the distribution itself.
bool DistributionFileToUse(const wchar_t* relativePath, wchar_t (&path)[kPathChars]);
// True while the run reads its files from a stage.
bool DistributionStaged();
// This run's stage folder, ending in a backslash; false while there is none.
bool DistributionStageFolder(wchar_t (&folder)[kPathChars]);

// Opens the stage and stages `relativePaths` (a path ending in a backslash: every named file below that folder) on a
// thread of its own, so that start-up goes on meanwhile; every use of the stage from another thread waits for it.
void StageInBackground(const wchar_t* sourceFolder, const wchar_t* const* relativePaths, int count);

// Removes this run's stage (at the end of the run).
void CloseDistributionStage();
