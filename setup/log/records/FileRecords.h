#pragma once
// The file records: folders (kinds 0, 4, 7, 18), shared files (1, and 29 for a count the setup was about to
// raise), copied files (2), shortcuts (3) and replacements at the next restart (30). The setup writes each through
// its Record function before it makes the change, so that a setup stopped in between leaves nothing the log does not
// name; the uninstaller undoes it.
#include "LogRecords.h"
#include "UndoContext.h"

// The setup's side, in FileRecords.cpp (the undo is in FileUndo.cpp, which the setup does not link).
// Each adds its record to this run's uninstall log; false when it could not be written.
// A folder the setup made: kind 0 (a folder of the product), 4 (a program group's folder) or 18 (a parent made on
// the way).
bool RecordFolder(DWORD kind, const wchar_t* folder);
// A link file about to be saved; skipIfPresent false adds it without looking for an earlier record.
bool RecordShortcut(const wchar_t* linkFile, bool skipIfPresent);
// The program group's folder, whose links and then itself go at removal.
bool RecordProgramGroup(const wchar_t* groupFolder);
// A file copied because it was missing; wow64: the 64-bit side's file.
bool RecordFileCopiedMissing(const wchar_t* destination, bool wow64);
// The staged file that replaces another at the next restart.
bool RecordStagedReplacement(const wchar_t* staged, bool wow64);
// The shared count found before the setup raises it (kind 29), then the raised count itself (kind 1).
bool RecordSharedCountToRaise(const wchar_t* file, DWORD countFound, bool wow64);
bool RecordSharedFileCounted(const wchar_t* file, bool wow64);
// This installation counted the shared file already.
bool SharedFileCountedBefore(const wchar_t* file, bool wow64);

// The uninstaller's side.
// True when the record was undone or there was nothing left to undo.
bool UndoFileRecord(const LogRecord& record, UndoContext& context);
// Notes, before anything is undone, the shared files the log records a raised count for.
void NoteSharedFilesCounted(const std::vector<LogRecord>& records, UndoContext& context);
