#pragma once
// Where Windows lacks SetDefaultDllDirectories (XP, Vista, 7 without its update), every library loaded by bare name
// is looked for first in the program's own folder: the distribution, which a user without rights may be able to
// write, and Windows' own compatibility layer loads some for a program named setup.exe before our first
// instruction. So setup.exe copies itself, proven to be the running program, into this run's stage (a folder only
// administrators can change), runs that copy with the same command line and hands back its exit code. The copy
// still reads the distribution from the original folder: a marker in front of its command line names it.
#include <windows.h>

#include "../log/EngineContext.h"

// Takes the marker off the front of `*arguments` (which then points at the user's own command line) and puts the
// distribution folder it names into `source`. False, with `*arguments` unchanged, when there is none.
bool TakeStageMarker(const wchar_t** arguments, wchar_t (&source)[kPathChars]);

// True when `modulePath` lies directly in a stage folder ("Stage-<hex>") of the running-log folder, which only
// administrators can change, with no link on its path: only then is a marker taken. `why` says what failed.
bool RunsFromStage(const wchar_t* modulePath, const wchar_t** why);

// Copies the running setup.exe into a new stage, runs it there with `arguments` behind the marker and waits for it.
// True, with its exit code, when the copy ran (the stage is removed afterwards); false when this run must go on
// in this process (no manifest, no stage, a copy that is not this program, a start that fails), said in the
// diagnostic log. Nothing is shown either way.
bool RunFromStage(const wchar_t* arguments, int* exitCode);
