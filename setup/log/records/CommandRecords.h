#pragma once
// The command records: what the setup records to run at removal, commands (kinds 11, 20, 24) and the wipe
// utility's removal entry (kind 25, "<library>$Remove$<program>"). The setup writes each through its Record
// function; the uninstaller runs it.
#include <vector>

#include "LogRecords.h"
#include "UndoContext.h"

// The removal entry of a product library: int WINAPI Remove(const wchar_t* programPath), 0 on success.
using LibraryRemoveEntry = int(WINAPI*)(const wchar_t* programPath);
constexpr char kLibraryRemoveEntryName[] = "Remove";
constexpr wchar_t kRemoveEntrySeparator[] = L"$Remove$";

// The setup's side, in CommandRecords.cpp (the undo is in CommandUndo.cpp, which the setup does not link).
// Each adds its record to this run's uninstall log; false when it could not be written.
// A command line to run at removal (kind 11).
bool RecordUninstallCommand(const wchar_t* commandLine);
// A command line to run before anything else is undone (kind 24); a non-zero exit code stops the removal.
bool RecordFirstCommand(const wchar_t* commandLine);
// The bus driver's removal command (kind 20).
bool RecordBusDriverRemoval(const wchar_t* commandLine);
// The wipe utility's removal entry (kind 25).
bool RecordWipeRemoval(const wchar_t* removalEntry);

// The uninstaller's side.
enum class FirstCommandsVerdict { Allowed, Refused };

// Runs the commands recorded to run first (kind 24, "-AllowUninstall" of the volume-encryption manager), before
// anything else is undone. Refused when one of them ended with a non-zero exit code, or could not be run at all
// (its program missing, outside the allowed places, or failing to start): nothing may be undone then.
FirstCommandsVerdict RunFirstCommands(const std::vector<LogRecord>& records, UndoContext& context);

// True when the record was undone or its program is no longer there. Kind 24 records are run by RunFirstCommands.
bool UndoCommandRecord(const LogRecord& record, UndoContext& context);
