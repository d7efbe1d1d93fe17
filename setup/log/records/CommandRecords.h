#pragma once
// Undoing by running what the setup recorded: commands (kinds 11, 20, 24) and the wipe utility's removal
// entry (kind 25, "<library>$Remove$<program>").
#include <vector>

#include "LogRecords.h"
#include "UndoContext.h"

// The removal entry of a product library: int WINAPI Remove(const wchar_t* programPath), 0 on success.
using LibraryRemoveEntry = int(WINAPI*)(const wchar_t* programPath);
constexpr char kLibraryRemoveEntryName[] = "Remove";
constexpr wchar_t kRemoveEntrySeparator[] = L"$Remove$";

enum class FirstCommandsVerdict { Allowed, Refused };

// Runs the commands recorded to run first (kind 24, "-AllowUninstall" of the volume-encryption manager), before
// anything else is undone. Refused when one of them ended with a non-zero exit code, or could not be run at all
// (its program missing, outside the allowed places, or failing to start): nothing may be undone then.
FirstCommandsVerdict RunFirstCommands(const std::vector<LogRecord>& records, UndoContext& context);

// True when the record was undone or its program is no longer there. Kind 24 records are run by RunFirstCommands.
bool UndoCommandRecord(const LogRecord& record, UndoContext& context);
