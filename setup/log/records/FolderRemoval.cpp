#include "FolderRemoval.h"

#include <cwchar>

#include "platform/FileMoves.h"
#include "foundation/FolderTree.h"
#include "foundation/LongPath.h"
#include "LinkFreePath.h"
#include "foundation/Handles.h"
#include "foundation/SystemLibrary.h"
#include "foundation/TextLayer.h"

namespace {

// Nesting the walk goes into before it gives up: far deeper than an install folder, and bounded stack use.
constexpr int kMaxDepth = 64;

bool SamePath(const wchar_t* a, const wchar_t* b) { return lstrcmpiW(a, b) == 0; }

// Appends "\name" to folder; false when the result would not fit.
bool Join(wchar_t (&out)[kUndoPathChars], const wchar_t* folder, const wchar_t* name) {
  const size_t folderLength = wcslen(folder);
  const size_t nameLength = wcslen(name);
  if (folderLength + 1 + nameLength >= kUndoPathChars) return false;
  wmemcpy(out, folder, folderLength);
  out[folderLength] = L'\\';
  wmemcpy(out + folderLength + 1, name, nameLength + 1);
  return true;
}

DWORD AttributesOf(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (Sys::GetFileAttributesExW(path, &data)) return data.dwFileAttributes;
  // Long paths: the find call with the long-path prefix.
  if (wcslen(path) < MAX_PATH - 1 || Sys::IsNarrowPlatform()) return INVALID_FILE_ATTRIBUTES;
  wchar_t prefixed[kUndoPathChars + 4];
  if (wcslen(path) + 4 >= kUndoPathChars + 4) return INVALID_FILE_ATTRIBUTES;
  lstrcpyW(prefixed, L"\\\\?\\");
  lstrcatW(prefixed, path);
  WIN32_FIND_DATAW found;
  UniqueFindHandle find(FindFirstFileW(prefixed, &found));
  return find ? found.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

bool Exists(const wchar_t* path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

// Deletion at the next restart, remembered so that the folders above can follow.
bool ScheduleAtRestart(const wchar_t* path, UndoContext& context) {
  if (!MoveFileWithFallback(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
  ScheduledPath entry;
  lstrcpynW(entry.path, path, kUndoPathChars);
  context.scheduled.push_back(entry);
  return true;
}

// Something below folder waits for the restart.
bool HoldsScheduled(const wchar_t* folder, const UndoContext& context) {
  for (const ScheduledPath& entry : context.scheduled)
    if (IsInsideFolder(entry.path, folder)) return true;
  return false;
}

// A folder that holds the log is removed after it, at the end of a run that undid everything.
bool LeaveForTheLog(const wchar_t* folder, bool onlyIfEmpty, UndoContext& context) {
  if (!context.logPath[0] || !IsInsideFolder(context.logPath, folder)) return false;
  FolderAfterLog entry;
  lstrcpynW(entry.path, folder, kUndoPathChars);
  entry.onlyIfEmpty = onlyIfEmpty;
  context.foldersAfterLog.push_back(entry);
  return true;
}

bool DeleteFileEntry(const wchar_t* path, DWORD attributes, UndoContext& context) {
  if (context.logPath[0] && SamePath(path, context.logPath)) return true;  // the log itself goes last
  if (attributes & FILE_ATTRIBUTE_READONLY) LongPath::SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  if (LongPath::DeleteFileW(path) || !Exists(path)) return true;
  // A service program this run has just stopped reports itself stopped a moment before its process ends: files in
  // use get a short while, from one budget for the whole run, before they are left to the restart.
  while (context.inUseWaitLeftMs > 0 && !(context.selfPath[0] && SamePath(path, context.selfPath))) {
    Sleep(kInUseRetryMs);
    context.inUseWaitLeftMs -= kInUseRetryMs;
    if (LongPath::DeleteFileW(path) || !Exists(path)) return true;
  }
  // The running uninstaller goes at the restart, like every uninstaller; that alone asks for no restart.
  if (context.selfPath[0] && SamePath(path, context.selfPath)) {
    if (!context.selfScheduled && ScheduleAtRestart(path, context)) context.selfScheduled = true;
    return context.selfScheduled;
  }
  if (!ScheduleAtRestart(path, context)) return false;
  context.rebootRequired = true;
  return true;
}

// Removes an emptied folder now, or at the restart when something inside waits for it.
bool RemoveEmptiedFolder(const wchar_t* folder, UndoContext& context) {
  if (LeaveForTheLog(folder, false, context)) return true;
  if (LongPath::RemoveDirectoryW(folder) || !Exists(folder)) return true;
  if (HoldsScheduled(folder, context)) return ScheduleAtRestart(folder, context);
  return false;
}

// Opens the folder itself, never what a junction or link in its place leads to, and holds it so that it cannot
// be renamed, deleted or replaced (by a junction, say) while the walk is inside it: no sharing of deletion. Only
// the 95/98/Me family, which has neither links nor these flags, walks by name alone.
enum class HeldFolder { Held, Link, Failed };
HeldFolder HoldFolder(const wchar_t* folder, UniqueHandle& held) {
  if (Sys::IsNarrowPlatform()) return HeldFolder::Held;
  held.Reset(LongPath::CreateFileW(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
  if (!held) return HeldFolder::Failed;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(held.Get(), &information)) return HeldFolder::Failed;
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return HeldFolder::Link;
  return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? HeldFolder::Held : HeldFolder::Failed;
}

bool RemoveTree(const wchar_t* folder, UndoContext& context, int depth) {
  if (depth > kMaxDepth) return false;
  UniqueHandle held;
  switch (HoldFolder(folder, held)) {
    case HeldFolder::Held: break;
    case HeldFolder::Link: return LongPath::RemoveDirectoryW(folder) != FALSE;  // only the link itself
    case HeldFolder::Failed: return false;
  }
  wchar_t pattern[kUndoPathChars + 4];
  bool prefix = wcslen(folder) + 2 >= MAX_PATH && !Sys::IsNarrowPlatform() && folder[0] != L'\\';
  if (wcslen(folder) + 6 >= kUndoPathChars) return false;
  lstrcpyW(pattern, prefix ? L"\\\\?\\" : L"");
  lstrcatW(pattern, folder);
  lstrcatW(pattern, L"\\*");

  bool ok = true;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(prefix ? FindFirstFileW(pattern, &entry) : Sys::FindFirstFileW(pattern, &entry));
  if (find) {
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      wchar_t path[kUndoPathChars];
      if (!Join(path, folder, entry.cFileName)) {
        ok = false;
        continue;
      }
      const DWORD attributes = entry.dwFileAttributes;
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Only the link itself: never what it points at.
        const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? LongPath::RemoveDirectoryW(path)
                                                                    : LongPath::DeleteFileW(path);
        if (!removed) ok = false;
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!RemoveTree(path, context, depth + 1)) ok = false;
      } else if (!DeleteFileEntry(path, attributes, context)) {
        ok = false;
      }
    } while (prefix ? FindNextFileW(find.Get(), &entry) : Sys::FindNextFileW(find.Get(), &entry));
  }
  find.Reset();
  held.Reset();  // let go of the folder so that it can be removed itself
  const DWORD attributes = AttributesOf(folder);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    LongPath::SetFileAttributesW(folder, attributes & ~FILE_ATTRIBUTE_READONLY);
  return RemoveEmptiedFolder(folder, context) && ok;
}

}  // namespace

namespace {

using SetFileInformationByHandleFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

SetFileInformationByHandleFn SetInformationCall() {
  static const auto call = LibraryEntry<SetFileInformationByHandleFn>(GetModuleHandleW(L"kernel32.dll"),
                                                                      "SetFileInformationByHandle");
  return call;
}

// The file the handle opened is the file the record names, where the record may name it: the same name, in a place
// the record's kind allows (under WOW64 the system folder a 32-bit program sees is another folder).
bool OpenedWhatWasNamed(DWORD kind, HANDLE file, const wchar_t* path) {
  wchar_t final[MAX_PATH];
  if (!FinalPathOf(file, final)) return true;  // before Vista: the walk down from the root was checked instead
  wchar_t named[MAX_PATH];
  LongPathForm(path, named);
  const wchar_t* finalName = wcsrchr(final, L'\\');
  const wchar_t* namedName = wcsrchr(named, L'\\');
  wchar_t root[MAX_PATH];
  return finalName && namedName && lstrcmpiW(finalName, namedName) == 0 && MayDeleteLoggedFile(kind, final, root);
}

}  // namespace

bool DeleteLoggedFile(DWORD kind, const wchar_t* path, const wchar_t* root, UndoContext& context) {
  wchar_t longPath[MAX_PATH];
  LongPathForm(path, longPath);
  if (HasLinkBelow(root, longPath)) return false;
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  if (Sys::IsNarrowPlatform()) return DeleteFileEntry(path, attributes, context);
  if (context.logPath[0] && SamePath(longPath, context.logPath)) return true;  // the log itself goes last

  // The file itself, never what a link in its place leads to; deleted through this very handle, so that nothing
  // can be swapped in between the checks and the deletion.
  UniqueHandle file(CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    // In use by a program that does not share deletion: at the restart, as every file in use.
    return DeleteFileEntry(path, attributes, context);
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file.Get(), &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
      !OpenedWhatWasNamed(kind, file.Get(), path)) {
    return false;
  }
  const SetFileInformationByHandleFn setInformation = SetInformationCall();
  if (!setInformation) {
    file.Reset();
    return DeleteFileEntry(path, attributes, context);
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = (information.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
    setInformation(file.Get(), FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition = {TRUE};
  if (setInformation(file.Get(), FileDispositionInfo, &disposition, sizeof disposition)) return true;
  file.Reset();
  return DeleteFileEntry(path, attributes, context);
}

bool RemoveFolderTree(const wchar_t* folder, UndoContext& context) {
  const DWORD attributes = AttributesOf(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return LongPath::RemoveDirectoryW(folder) != FALSE;
  return RemoveTree(folder, context, 0);
}

bool RemoveFolderIfEmpty(const wchar_t* folder, UndoContext& context) {
  const DWORD attributes = AttributesOf(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (LongPath::RemoveDirectoryW(folder) || LeaveForTheLog(folder, true, context)) return true;
  // Not empty: it stays, unless all it still holds waits for the restart (checked then by the system).
  if (HoldsScheduled(folder, context)) ScheduleAtRestart(folder, context);
  return true;
}

bool RemoveFoldersLeftForTheLog(UndoContext& context) {
  bool ok = true;
  for (const FolderAfterLog& folder : context.foldersAfterLog) {
    if (LongPath::RemoveDirectoryW(folder.path) || !Exists(folder.path)) continue;
    if (HoldsScheduled(folder.path, context) && ScheduleAtRestart(folder.path, context)) continue;
    // A folder that held the install folder and holds something else stays, as any such folder does.
    if (!folder.onlyIfEmpty) ok = false;
  }
  return ok;
}
