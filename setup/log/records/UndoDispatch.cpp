#include "UndoDispatch.h"

#include <cwchar>

#include "CommandRecords.h"
#include "foundation/DiagnosticLog.h"
#include "FileRecords.h"
#include "RegistryRecords.h"
#include "ServiceRecords.h"

namespace {

using UndoFunction = bool (*)(const LogRecord& record, UndoContext& context);

// Each kind the uninstaller undoes: its name in the diagnostic log and the undo of its family.
struct UndoKind {
  DWORD kind;
  const wchar_t* name;
  UndoFunction undo;
};

constexpr UndoKind kUndoKinds[] = {
    {kLogKindFolderCreated, L"folder", UndoFileRecord},
    {kLogKindSharedFile, L"shared file", UndoFileRecord},
    {kLogKindSharedCountToRaise, L"shared count to raise", UndoFileRecord},
    {kLogKindFileCopiedMissing, L"file", UndoFileRecord},
    {kLogKindShortcut, L"shortcut", UndoFileRecord},
    {kLogKindGroupFolder, L"group folder", UndoFileRecord},
    {kLogKindProgramGroup, L"program group", UndoFileRecord},
    {kLogKindParentFolder, L"parent folder", UndoFileRecord},
    {kLogKindStagedReplacement, L"replacement at the next restart", UndoFileRecord},
    {kLogKindUninstallCommand, L"command", UndoCommandRecord},
    {kLogKindBusDriverRemoval, L"bus driver removal", UndoCommandRecord},
    {kLogKindFirstCommand, L"first command", UndoCommandRecord},
    {kLogKindWipeRemoval, L"wipe policy removal", UndoCommandRecord},
    {kLogKindRegistryKey, L"registry key", UndoRegistryRecord},
    {kLogKindRegistryContainer, L"registry key if empty", UndoRegistryRecord},
    {kLogKindRegistryValue, L"registry value", UndoRegistryRecord},
    {kLogKindRegistryValueThereBefore, L"registry value there before", UndoRegistryRecord},
    {kLogKindProductKeyDefault, L"product key default", UndoRegistryRecord},
    {kLogKindZavud, L"system library list entry", UndoRegistryRecord},
    {kLogKindInputFilters, L"input filters", UndoRegistryRecord},
    {kLogKindVolumeFilter, L"volume filter", UndoRegistryRecord},
    {kLogKindService, L"service", UndoServiceRecord},
};

// The kind's row; nullptr for notes, markers and kinds this version does not know.
const UndoKind* UndoKindOf(DWORD kind) {
  for (const UndoKind& row : kUndoKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

}  // namespace

void ReportUndo(const LogRecord& record, bool done) {
  const UndoKind* row = UndoKindOf(KindOf(record));
  Diag::Line(L"%s %s (kind %lu%s, %lu): %s", done ? L"Undone:" : L"NOT undone:", row ? row->name : L"record",
             static_cast<unsigned long>(KindOf(record)), (record.kind & kLogKind64BitSide) ? L", 64-bit side" : L"",
             static_cast<unsigned long>(record.value), record.text);
}

void PrepareUndo(const std::vector<LogRecord>& records, UndoContext& context) {
  NoteServicesThereBefore(records, context);
  NoteValuesThereBefore(records, context);
  NoteSharedFilesCounted(records, context);
}

bool IsUndoRecord(const LogRecord& record) { return UndoKindOf(KindOf(record)) != nullptr; }

void UndoRecord(const LogRecord& record, UndoContext& context) {
  const UndoKind* row = UndoKindOf(KindOf(record));
  if (!row) return;
  // A text of the longest length may have been cut when it was recorded: it could name a parent of what was
  // meant, or another file. Such a record is not followed.
  if (wcsnlen(record.text, kLogTextChars + 1) >= static_cast<size_t>(kLogTextChars)) {
    ++context.failures;
    ReportUndo(record, false);
    return;
  }
  const size_t containers = context.containers.size();
  const bool done = row->undo(record, context);
  if (!done) ++context.failures;
  // A container noted for the end of the run is reported when it is dealt with.
  if (context.containers.size() == containers) ReportUndo(record, done);
}
