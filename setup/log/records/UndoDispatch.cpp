#include "UndoDispatch.h"

#include <cwchar>

#include "UndoCommands.h"
#include "foundation/DiagnosticLog.h"
#include "UndoFiles.h"
#include "UndoRegistry.h"
#include "UndoServices.h"

namespace {

enum class Family { None, Files, Commands, Registry, Services };

Family FamilyOf(const LogRecord& record) {
  switch (KindOf(record)) {
    case kLogKindFolderCreated:
    case kLogKindSharedFile:
    case kLogKindSharedCountToRaise:
    case kLogKindFileCopiedMissing:
    case kLogKindShortcut:
    case kLogKindGroupFolder:
    case kLogKindProgramGroup:
    case kLogKindParentFolder:
    case kLogKindStagedReplacement:
      return Family::Files;
    case kLogKindUninstallCommand:
    case kLogKindBusDriverRemoval:
    case kLogKindFirstCommand:
    case kLogKindWipeRemoval:
      return Family::Commands;
    case kLogKindRegistryKey:
    case kLogKindRegistryContainer:
    case kLogKindRegistryValue:
    case kLogKindRegistryValueThereBefore:
    case kLogKindProductKeyDefault:
    case kLogKindZavud:
    case kLogKindInputFilters:
    case kLogKindVolumeFilter:
      return Family::Registry;
    case kLogKindService:
      return Family::Services;
    default:
      return Family::None;
  }
}

const wchar_t* KindName(DWORD kind) {
  switch (kind) {
    case kLogKindFolderCreated: return L"folder";
    case kLogKindSharedFile: return L"shared file";
    case kLogKindSharedCountToRaise: return L"shared count to raise";
    case kLogKindFileCopiedMissing: return L"file";
    case kLogKindShortcut: return L"shortcut";
    case kLogKindGroupFolder: return L"group folder";
    case kLogKindProgramGroup: return L"program group";
    case kLogKindParentFolder: return L"parent folder";
    case kLogKindStagedReplacement: return L"replacement at the next restart";
    case kLogKindUninstallCommand: return L"command";
    case kLogKindBusDriverRemoval: return L"bus driver removal";
    case kLogKindFirstCommand: return L"first command";
    case kLogKindWipeRemoval: return L"wipe policy removal";
    case kLogKindRegistryKey: return L"registry key";
    case kLogKindRegistryContainer: return L"registry key if empty";
    case kLogKindRegistryValue: return L"registry value";
    case kLogKindRegistryValueThereBefore: return L"registry value there before";
    case kLogKindProductKeyDefault: return L"product key default";
    case kLogKindZavud: return L"system library list entry";
    case kLogKindInputFilters: return L"input filters";
    case kLogKindVolumeFilter: return L"volume filter";
    case kLogKindService: return L"service";
    default: return L"record";
  }
}

}  // namespace

void ReportUndo(const LogRecord& record, bool done) {
  Diag::Line(L"%s %s (kind %lu%s, %lu): %s", done ? L"Undone:" : L"NOT undone:", KindName(KindOf(record)),
             static_cast<unsigned long>(KindOf(record)), (record.kind & kLogKind64BitSide) ? L", 64-bit side" : L"",
             static_cast<unsigned long>(record.value), record.text);
}

void PrepareUndo(const std::vector<LogRecord>& records, UndoContext& context) {
  NoteServicesThereBefore(records, context);
  NoteValuesThereBefore(records, context);
  NoteSharedFilesCounted(records, context);
}

bool IsUndoRecord(const LogRecord& record) { return FamilyOf(record) != Family::None; }

void UndoRecord(const LogRecord& record, UndoContext& context) {
  const Family family = FamilyOf(record);
  // A text of the longest length may have been cut when it was recorded: it could name a parent of what was
  // meant, or another file. Such a record is not followed.
  if (family != Family::None && wcsnlen(record.text, kLogTextChars + 1) >= static_cast<size_t>(kLogTextChars)) {
    ++context.failures;
    ReportUndo(record, false);
    return;
  }
  bool done = true;
  const size_t containers = context.containers.size();
  switch (family) {
    case Family::Files: done = UndoFileRecord(record, context); break;
    case Family::Commands: done = UndoCommandRecord(record, context); break;
    case Family::Registry: done = UndoRegistryRecord(record, context); break;
    case Family::Services: done = UndoServiceRecord(record, context); break;
    case Family::None: break;
  }
  if (!done) ++context.failures;
  // A container noted for the end of the run is reported when it is dealt with.
  if (family != Family::None && context.containers.size() == containers) ReportUndo(record, done);
}
