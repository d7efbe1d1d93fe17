#pragma once
// Undoing by running what the setup recorded: commands (kinds 11, 20, 24) and the wipe utility's removal
// entry (kind 25, "<library>$Remove$<program>").
#include "LogRecords.h"
#include "UndoContext.h"

// The removal entry of a product library: int WINAPI Remove(const wchar_t* programPath), 0 on success.
using LibraryRemoveEntry = int(WINAPI*)(const wchar_t* programPath);
constexpr char kLibraryRemoveEntryName[] = "Remove";
constexpr wchar_t kRemoveEntrySeparator[] = L"$Remove$";

// True when the record was undone or its program is no longer there.
bool UndoCommandRecord(const LogRecord& record, UndoContext& context);
