#include "UndoFiles.h"

#include "FolderRemoval.h"
#include "PathGuard.h"
#include "engine/SharedCount.h"
#include "foundation/TextLayer.h"
#include "system/Wow64.h"

namespace {

// Lowers the file's shared count; the file goes when no installation counts on it any more.
bool UndoSharedFile(const LogRecord& record, const wchar_t* path, UndoContext& context) {
  const DWORD stored = GetSharedCount(record.text);
  if (stored == kSharedCountError) return false;  // cannot tell who still uses it: keep it
  DWORD count = stored;
  bool exists;
  {
    WowRedirectionGuard redirection(Is64BitSide(record));
    exists = Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
  }
  // A file that exists without a count was counted once, by this installation.
  if (count == 0 && exists) count = 1;
  const int lowered = count > 0 ? static_cast<int>(count) - 1 : 0;
  if (stored > 0 && SetSharedCount(record.text, lowered) < 0) return false;
  if (lowered > 0) return true;
  WowRedirectionGuard redirection(Is64BitSide(record));
  return DeleteLoggedFile(path, context);
}

}  // namespace

bool UndoFileRecord(const LogRecord& record, UndoContext& context) {
  wchar_t path[MAX_PATH];
  if (!NormalizeLoggedPath(record.text, path)) return false;
  const DWORD kind = KindOf(record);
  if (kind == kLogKindSharedFile) return UndoSharedFile(record, path, context);

  WowRedirectionGuard redirection(Is64BitSide(record));
  switch (kind) {
    case kLogKindFileCopiedMissing:
    case kLogKindShortcut:
      return DeleteLoggedFile(path, context);
    case kLogKindFolderCreated:
    case kLogKindGroupFolder:
    case kLogKindProgramGroup:
      // The log names the folder, but never one of the system's own or one that holds them.
      if (IsProtectedFolder(path)) return false;
      return RemoveFolderTree(path, context);
    case kLogKindParentFolder:
      if (IsProtectedFolder(path)) return false;
      return RemoveFolderIfEmpty(path, context);
    default:
      return false;
  }
}
