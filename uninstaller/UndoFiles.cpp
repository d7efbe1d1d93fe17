#include "UndoFiles.h"

#include "FolderRemoval.h"
#include "PathGuard.h"
#include "engine/SharedCount.h"
#include "foundation/TextLayer.h"
#include "system/Wow64.h"

namespace {

// The same file recorded twice (in either spelling) was counted once by the setup: it is lowered once.
bool AlreadyLowered(const wchar_t* path, bool side64, UndoContext& context) {
  for (const SharedFileSeen& seen : context.sharedFilesSeen)
    if (seen.side64 == side64 && lstrcmpiW(seen.path, path) == 0) return true;
  SharedFileSeen seen;
  lstrcpynW(seen.path, path, MAX_PATH);
  seen.side64 = side64;
  context.sharedFilesSeen.push_back(seen);
  return false;
}

// Lowers the file's shared count; the file goes when no installation counts on it any more. The count is looked
// up under the same path that is deleted.
bool UndoSharedFile(const LogRecord& record, const wchar_t* path, UndoContext& context) {
  if (AlreadyLowered(path, Is64BitSide(record), context)) return true;
  DWORD stored = 0;
  if (!ReadSharedCount(path, &stored)) return false;  // cannot tell who still uses it: keep it
  DWORD count = stored;
  bool exists;
  {
    WowRedirectionGuard redirection(Is64BitSide(record));
    exists = Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
  }
  // A file that exists without a count was counted once, by this installation.
  if (count == 0 && exists) count = 1;
  const int lowered = count > 0 ? static_cast<int>(count) - 1 : 0;
  if (stored > 0 && SetSharedCount(path, lowered) < 0) return false;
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
      // Only where the installation puts folders, and never one of the system's own or one that holds them.
      if (!MayRemoveTree(path)) return false;
      return RemoveFolderTree(path, context);
    case kLogKindParentFolder:
      if (!MayRemoveEmptyFolder(path)) return false;
      return RemoveFolderIfEmpty(path, context);
    default:
      return false;
  }
}
