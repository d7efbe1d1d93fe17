#include "SpaceNeeded.h"

#include "log/EngineContext.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../platform/Wow64.h"
#include "CopyFilter.h"
#include "CopyPlan.h"
#include "Folders.h"
#include "foundation/LongPath.h"

namespace {

// Rounds up to whole clusters: 5000 bytes in clusters of 4096 give 2 clusters, 8192 bytes. An
// unknown cluster size of 0 leaves the bytes unrounded and avoids a division by zero.
ULONGLONG InClusters(ULONGLONG bytes, DWORD clusterBytes) {
  if (clusterBytes == 0) return bytes;
  return (bytes + clusterBytes - 1) / clusterBytes * clusterBytes;
}

ULONGLONG SizeOf(const WIN32_FIND_DATAW& entry) {
  return (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

bool Join(wchar_t (&out)[kCopyPathChars], const wchar_t* folder, const wchar_t* name, const wchar_t* tail) {
  const int length = lstrlenW(folder) + lstrlenW(name) + lstrlenW(tail);
  // The length leaves out the terminator, so a text of exactly kCopyPathChars is already one too
  // long.
  if (length >= kCopyPathChars) return false;
  lstrcpyW(out, folder);
  lstrcatW(out, name);
  lstrcatW(out, tail);
  return true;
}

// The drive entry of `path`, made (with its free space asked once) on first use; nullptr when there is none.
DriveNeed* DriveOf(SpaceEstimate* estimate, const wchar_t* path) {
  wchar_t root[MAX_PATH];
  if (!DriveRoot(path, root)) return nullptr;
  for (int i = 0; i < estimate->count; ++i)
    if (lstrcmpiW(estimate->drives[i].root, root) == 0) return &estimate->drives[i];
  // A ninth drive has no entry, and the whole estimate fails rather than leave it out.
  if (estimate->count == kMaxNeedDrives) return nullptr;
  DriveNeed& drive = estimate->drives[estimate->count++];
  lstrcpyW(drive.root, root);
  drive.neededBytes = 0;
  drive.answered = QueryDriveSpace(root, &drive.space);
  return &drive;
}

bool InUse(const wchar_t* destination) {
  // Opening for writing with OPEN_EXISTING neither creates nor changes the file. Only sharing and
  // locking errors mean in use; a missing file or a refused access does not.
  UniqueHandle file(Sys::CreateFileW(destination, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) return false;
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// What writing a source file of `entry` over `destination` adds to its drive.
ULONGLONG FileNeed(const WIN32_FIND_DATAW& entry, const wchar_t* destination, bool destinationFolderExists,
                   DWORD clusterBytes) {
  const ULONGLONG size = InClusters(SizeOf(entry), clusterBytes);
  if (!destinationFolderExists) return size;
  WIN32_FILE_ATTRIBUTE_DATA existing{};
  if (!Sys::GetFileAttributesExW(destination, &existing) || (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return size;
  const ULONGLONG existingSize =
      InClusters((static_cast<ULONGLONG>(existing.nFileSizeHigh) << 32) | existing.nFileSizeLow, clusterBytes);
  // The exact sizes are compared here, since 5000 and 6000 bytes both round to 8192.
  if (SizeOf(entry) == ((static_cast<ULONGLONG>(existing.nFileSizeHigh) << 32) | existing.nFileSizeLow) &&
      CompareFileTime(&entry.ftLastWriteTime, &existing.ftLastWriteTime) == 0)
    return 0;
  if (InUse(destination)) return 2 * size;
  // The sizes are unsigned, so a smaller new file must give 0 here instead of wrapping to a huge
  // need.
  return size > existingSize ? size - existingSize : 0;
}

bool CountTree(const wchar_t* sourceFolder, const wchar_t* destinationFolder, bool wow64, DriveNeed* drive) {
  wchar_t pattern[kCopyPathChars];
  // Both folders must end in a backslash, because the names are joined on directly.
  if (!Join(pattern, sourceFolder, L"*", L"")) return false;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(pattern, &entry));
  if (!find) return true;  // the copy phase reports a missing folder itself
  bool destinationExists;
  {
    WowRedirectionGuard redirection(wow64);
    // Asked once per folder: when it is missing, its files count in full without a look-up each.
    destinationExists = FolderExists(destinationFolder);
  }
  do {
    const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Following "." or ".." would recurse without end. In this loop `continue` still runs the
    // FindNextFileW condition, so the walk moves on.
    if (isFolder && IsDotEntry(entry.cFileName)) continue;
    wchar_t source[kCopyPathChars], destination[kCopyPathChars];
    if (!Join(source, sourceFolder, entry.cFileName, isFolder ? L"\\" : L"") ||
        !Join(destination, destinationFolder, entry.cFileName, isFolder ? L"\\" : L""))
      return false;
    if (isFolder) {
      // The filter is asked about a folder without its closing backslash, as the copy asks it.
      destination[lstrlenW(destination) - 1] = L'\0';
      source[lstrlenW(source) - 1] = L'\0';
      if (!PassesCopyFilter(destination, source)) continue;
      lstrcatW(destination, L"\\");
      lstrcatW(source, L"\\");
      if (!CountTree(source, destination, wow64, drive)) return false;
      continue;
    }
    if (!PassesCopyFilter(destination, source)) continue;
    // Redirection is switched for the destination look-up only. The guard ends with the loop body,
    // before the next source entry is read.
    WowRedirectionGuard redirection(wow64);
    drive->neededBytes += FileNeed(entry, destination, destinationExists, drive->space.clusterBytes);
  } while (Sys::FindNextFileW(find.Get(), &entry));
  return true;
}

// One file copied on its own: the version file into the install folder, the uninstaller into the Windows folder.
bool CountFile(SpaceEstimate* estimate, const wchar_t* source, const wchar_t* destination) {
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(source, &entry));
  // A missing source adds nothing and is not a failure.
  if (!find) return true;
  DriveNeed* drive = DriveOf(estimate, destination);
  if (!drive) return false;
  drive->neededBytes += FileNeed(entry, destination, true, drive->space.clusterBytes);
  return true;
}

}  // namespace

bool EstimateSpaceNeeded(const wchar_t* installFolder, SpaceEstimate* estimate) {
  estimate->count = 0;
  const RunInputs& app = Inputs();
  CopyPlan plan;
  if (!MakeCopyPlan(app.sourceFolder, installFolder, RunningPlatform(), &plan)) return false;
  for (int i = 0; i < plan.count; ++i) {
    const CopyStep& step = plan.steps[i];
    if (step.kind == CopyStepKind::VersionFile) {
      if (!CountFile(estimate, step.source, step.destination)) return false;
      continue;
    }
    DriveNeed* drive = DriveOf(estimate, step.destination);
    if (!drive || !CountTree(step.source, step.destination, step.wow64, drive)) return false;
  }
  // What later phases write: the translations into the install folder, the uninstaller into the Windows folder.
  wchar_t source[kCopyPathChars], destination[kCopyPathChars], windows[MAX_PATH];
  if (!Join(source, app.sourceFolder, L"Translation\\", L"") ||
      !Join(destination, installFolder, L"Translation\\", L""))
    return false;
  DriveNeed* drive = DriveOf(estimate, destination);
  if (!drive || !CountTree(source, destination, false, drive)) return false;
  const UINT length = Sys::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length > 0 && length < MAX_PATH - 1) {
    if (!Join(source, app.sourceFolder, L"Program Files\\", kUninstallerName) ||
        !Join(destination, windows, L"\\", kUninstallerName) || !CountFile(estimate, source, destination))
      return false;
  }
  return true;
}
