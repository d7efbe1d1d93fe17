#include "UndoDispatch.h"

#include <cwchar>

#include "UndoCommands.h"
#include "UndoFiles.h"
#include "UndoRegistry.h"
#include "UndoServices.h"

namespace {

enum class Family { None, Files, Commands, Registry, Services };

Family FamilyOf(const LogRecord& record) {
  switch (KindOf(record)) {
    case kLogKindFolderCreated:
    case kLogKindSharedFile:
    case kLogKindFileCopiedMissing:
    case kLogKindShortcut:
    case kLogKindGroupFolder:
    case kLogKindProgramGroup:
    case kLogKindParentFolder:
      return Family::Files;
    case kLogKindUninstallCommand:
    case kLogKindBusDriverRemoval:
    case kLogKindFirstCommand:
    case kLogKindWipeRemoval:
      return Family::Commands;
    case kLogKindRegistryKey:
    case kLogKindRegistryValue:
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

}  // namespace

bool IsUndoRecord(const LogRecord& record) { return FamilyOf(record) != Family::None; }

void UndoRecord(const LogRecord& record, UndoContext& context) {
  const Family family = FamilyOf(record);
  // A text of the longest length may have been cut when it was recorded: it could name a parent of what was
  // meant, or another file. Such a record is not followed.
  if (family != Family::None && wcsnlen(record.text, kLogTextChars + 1) >= static_cast<size_t>(kLogTextChars)) {
    ++context.failures;
    return;
  }
  bool done = true;
  switch (family) {
    case Family::Files: done = UndoFileRecord(record, context); break;
    case Family::Commands: done = UndoCommandRecord(record, context); break;
    case Family::Registry: done = UndoRegistryRecord(record, context); break;
    case Family::Services: done = UndoServiceRecord(record, context); break;
    case Family::None: break;
  }
  if (!done) ++context.failures;
}
