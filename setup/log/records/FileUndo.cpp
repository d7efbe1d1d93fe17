#include "FileRecords.h"

#include "FolderRemoval.h"
#include "LinkFreePath.h"
#include "PathGuard.h"
#include "log/FileReplacement.h"
#include "log/PendingDeletion.h"
#include "platform/SharedCount.h"
#include "foundation/WString.h"
#include "foundation/TextLayer.h"
#include "platform/Wow64.h"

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
bool UndoSharedFile(const LogRecord& record, const wchar_t* path, const wchar_t* root, UndoContext& context) {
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
  return DeleteLoggedFile(KindOf(record), path, root, context);
}

// A count the setup was about to raise when it stopped, before it could record the raise: lowered only when it
// stands one above the count the setup found. With the record of the raise, that record lowers it.
bool FileThere(const wchar_t* path, bool side64) {
  WowRedirectionGuard redirection(side64);
  return Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The count back to what the setup found, when it stands one above it.
bool PutCountBack(const LogRecord& record, const wchar_t* path) {
  DWORD stored = 0;
  if (!ReadSharedCount(path, &stored)) return false;
  if (record.value == 0xFFFFFFFF || stored != record.value + 1) return true;
  return SetSharedCount(path, static_cast<int>(record.value)) >= 0;
}

bool CountRaiseRecorded(const LogRecord& record, const UndoContext& context) {
  for (const SharedFileSeen& counted : context.sharedFilesCounted)
    if (counted.side64 == Is64BitSide(record) && lstrcmpiW(counted.path, record.text) == 0) return true;
  return false;
}

bool UndoCountToRaise(const LogRecord& record, const wchar_t* path, const wchar_t* root, UndoContext& context) {
  DWORD stored = 0;
  if (!ReadSharedCount(path, &stored)) return false;
  if (record.value == 0xFFFFFFFF || stored != record.value + 1) return true;
  LogRecord raised = record;
  raised.kind = kLogKindSharedFile | (record.kind & kLogKind64BitSide);
  return UndoSharedFile(raised, path, root, context);
}

// What a replacement the setup did not finish left beside a file it records: its temporary file, judged as the
// file itself; on 95/98/Me the old file moved aside for a moment goes back under its name.
bool RemoveReplacementLeftover(DWORD kind, const wchar_t* path, const wchar_t* root, UndoContext& context) {
  if (Sys::IsNarrowPlatform()) {
    RemoveReplacementLeftovers(path);
    return true;
  }
  WString temp(path);
  if (!temp.Append(kReplacementSuffix) || temp.Length() >= MAX_PATH) return true;
  return DeleteLoggedFile(kind, temp.c_str(), root, context);
}

}  // namespace

void NoteSharedFilesCounted(const std::vector<LogRecord>& records, UndoContext& context) {
  for (const LogRecord& record : records) {
    if (KindOf(record) != kLogKindSharedFile) continue;
    SharedFileSeen counted;
    lstrcpynW(counted.path, record.text, MAX_PATH);
    counted.side64 = Is64BitSide(record);
    context.sharedFilesCounted.push_back(counted);
  }
}

bool UndoFileRecord(const LogRecord& record, UndoContext& context) {
  wchar_t path[MAX_PATH];
  if (!NormalizeLoggedPath(record.text, path)) return false;
  const DWORD kind = KindOf(record);
  // Files only where the installation puts them, by place and, in the system's folders, by name; judged before
  // anything is changed, the shared count included.
  wchar_t root[MAX_PATH];
  const bool countToRaise = kind == kLogKindSharedCountToRaise;
  const bool recordsAFile = kind == kLogKindSharedFile || countToRaise || kind == kLogKindFileCopiedMissing;
  // On 95/98/Me a replacement stopped between its two moves left the file's name empty and the old file beside it.
  if (recordsAFile && Sys::IsNarrowPlatform()) RemoveReplacementLeftovers(path);
  // The record of the raise undoes it (and may have taken the file already, by which a driver's name is judged).
  if (countToRaise && CountRaiseRecorded(record, context)) return true;
  // A setup stopped after the raise but before the copy: there is no file to judge or delete, only the count it
  // raised to put back.
  if (countToRaise && !FileThere(path, Is64BitSide(record))) return PutCountBack(record, path);
  // Likewise a copy stopped after its record and the raise, before the file was made (a cancel during its copy):
  // there are no contents to judge its name by, and nothing to delete; the count is lowered as for any shared file.
  const bool missingSharedFile = kind == kLogKindSharedFile && !FileThere(path, Is64BitSide(record));
  if (recordsAFile || kind == kLogKindShortcut || kind == kLogKindStagedReplacement) {
    WowRedirectionGuard redirection(Is64BitSide(record));
    if (missingSharedFile ? !MayLowerCountOfMissingFile(path, root)
                          : !MayDeleteLoggedFile(countToRaise ? kLogKindSharedFile : kind, path, root))
      return false;
    if (recordsAFile && !RemoveReplacementLeftover(countToRaise ? kLogKindSharedFile : kind, path, root, context))
      return false;
  }
  if (kind == kLogKindSharedFile) return UndoSharedFile(record, path, root, context);
  if (countToRaise) return UndoCountToRaise(record, path, root, context);

  WowRedirectionGuard redirection(Is64BitSide(record));
  switch (kind) {
    case kLogKindFileCopiedMissing:
    case kLogKindShortcut:
      return DeleteLoggedFile(kind, path, root, context);
    case kLogKindStagedReplacement:
      // Removed before the restart, the product keeps the file that was there: nothing may rename this one over it.
      return CancelPendingReplacement(path) && DeleteLoggedFile(kind, path, root, context);
    case kLogKindFolderCreated:
    case kLogKindGroupFolder:
    case kLogKindProgramGroup: {
      // Only where the installation puts folders, and never one of the system's own or one that holds them; and
      // no junction on the way down from that place, which would lead the walk elsewhere.
      if (!MayRemoveTree(path)) return false;
      const wchar_t* place = PlaceRootOfTree(path);
      wchar_t longPath[MAX_PATH];
      LongPathForm(path, longPath);
      if (!place || (lstrcmpiW(place, longPath) != 0 && HasLinkBelow(place, longPath))) return false;
      return RemoveFolderTree(path, context);
    }
    case kLogKindParentFolder:
      if (!MayRemoveEmptyFolder(path)) return false;
      return RemoveFolderIfEmpty(path, context);
    default:
      return false;
  }
}
