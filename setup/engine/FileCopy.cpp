#include "FileCopy.h"

#include <cstdio>

#include "log/EngineContext.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FaultSeam.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/SystemErrorText.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../platform/FileMoves.h"
#include "../platform/Wow64.h"
#include "log/EngineMessages.h"
#include "CopyProgress.h"
#include "log/FileReplacement.h"
#include "foundation/LongPath.h"
#include "log/PendingDeletion.h"
#include "SourceCheck.h"
#include "log/UninstallLog.h"
#include "log/records/FileRecords.h"

namespace {

constexpr DWORD kCopyBlockBytes = 8192;
constexpr DWORD kSequentialFileFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
constexpr DWORD kMoveDelayUntilReboot = MOVEFILE_DELAY_UNTIL_REBOOT;
constexpr wchar_t kDiffersFromManifest[] = L"It differs from the installation package's manifest.";
// Files are compared through views of this size, so that large files fit a 32-bit address space.
constexpr DWORD kCompareWindowBytes = 16 * 1024 * 1024;
// Files up to this size are compared by reading them rather than by mapping them.
constexpr ULONGLONG kReadCompareLimit = 1024 * 1024;

struct ViewTraits {
  using Handle = const BYTE*;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { UnmapViewOfFile(h); }
};
using UniqueView = UniqueResource<ViewTraits>;

struct HeapBlockTraits {
  using Handle = BYTE*;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { HeapFree(GetProcessHeap(), 0, h); }
};
using UniqueHeapBlock = UniqueResource<HeapBlockTraits>;

ULONGLONG SizeOf(DWORD high, DWORD low) { return (static_cast<ULONGLONG>(high) << 32) | low; }

// A file opened and mapped read-only, viewed one window at a time.
class MappedFile {
 public:
  explicit MappedFile(const wchar_t* path) {
    file_.Reset(LongPath::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!file_) return;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_.Get(), &size)) return;
    size_ = static_cast<ULONGLONG>(size.QuadPart);
    // An empty file cannot be mapped; it has no bytes to compare either.
    if (size_ == 0 || (mapping_.Reset(CreateFileMappingW(file_.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr)),
                       mapping_.Valid())) {
      ok_ = true;
    }
  }
  bool Ok() const { return ok_; }
  ULONGLONG Size() const { return size_; }
  // Maps bytes [offset, offset + length) of the file; offset is a multiple of the window size.
  const BYTE* View(ULONGLONG offset, DWORD length) {
    view_.Reset(static_cast<const BYTE*>(MapViewOfFile(mapping_.Get(), FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                                                       static_cast<DWORD>(offset), length)));
    return view_.Get();
  }

 private:
  UniqueHandle file_;
  UniqueHandle mapping_;
  UniqueView view_;
  ULONGLONG size_ = 0;
  bool ok_ = false;
};

}  // namespace

void ShowDataCopyError(const wchar_t* path, DWORD error) {
  Diag::Failure(L"copying", path, error);
  wchar_t reason[512];
  SystemErrorText(error, reason, 512);
  const wchar_t* text = FormatMessageText(IDS_COPY_DATA_FAILED, path, reason);
  const wchar_t* caption = MessageText(IDS_ERROR_COPYING, 1);
  ShowMessage(CopyPhase().dialog, text, caption, kErrorBoxFlags);
}

namespace {

// The source's directory entry, when the caller did not have it.
bool FindSourceEntry(const wchar_t* source, WIN32_FIND_DATAW* entry) {
  UniqueFindHandle find(Sys::FindFirstFileW(source, entry));
  return find.Valid();
}

bool CopyData(HANDLE in, HANDLE out, const wchar_t* source, const wchar_t* destination, ULONGLONG size,
              DataCopyOutcome* outcome, SourceCheck* check) {
  UniqueHeapBlock buffer(static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, kCopyBlockBytes)));
  if (!buffer) {
    ShowDataCopyError(destination, ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(in, buffer.Get(), kCopyBlockBytes, &read, nullptr)) {
      ShowDataCopyError(source, GetLastError());
      return false;
    }
    if (read == 0) break;
    if (check) check->Read(buffer.Get(), read);
    DWORD written = 0;
    if (!WriteFile(out, buffer.Get(), read, &written, nullptr) || written != read) {
      ShowDataCopyError(destination, written != read && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL
                                                                                         : GetLastError());
      return false;
    }
    CopyPhase().bytesDoneFile += read;
    CopyPhase().bytesDoneTotal += read;
    RefreshCopyProgress();
    if (AskTermination(false)) {
      outcome->cancelled = true;
      break;
    }
    // A short read of a disk file is its end; the zero-byte read that would follow tells nothing new.
    if (read < kCopyBlockBytes && CopyPhase().bytesDoneFile >= size) break;
  }
  return true;
}

// First differing byte as (A byte - B byte), 0 when the common part is equal.
int CompareBytes(const BYTE* a, const BYTE* b, DWORD length) {
  if (memcmp(a, b, length) == 0) return 0;
  for (DWORD i = 0; i < length; ++i) {
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  }
  return 0;
}

// Small files are compared through two reads: mapping costs more system calls than the bytes are worth.
int CompareByReading(const wchar_t* fileA, const wchar_t* fileB, ULONGLONG sizeA, ULONGLONG sizeB) {
  UniqueHandle a(LongPath::CreateFileW(fileA, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, kSequentialFileFlags));
  if (!a) return -1;
  UniqueHandle b(LongPath::CreateFileW(fileB, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, kSequentialFileFlags));
  if (!b) return 1;
  constexpr DWORD kChunk = 32 * 1024;
  BYTE bufferA[kChunk];
  BYTE bufferB[kChunk];
  const ULONGLONG common = sizeA < sizeB ? sizeA : sizeB;
  for (ULONGLONG offset = 0; offset < common;) {
    const DWORD wanted = common - offset < kChunk ? static_cast<DWORD>(common - offset) : kChunk;
    DWORD readA = 0, readB = 0;
    if (!ReadFile(a.Get(), bufferA, wanted, &readA, nullptr) || readA != wanted) return -1;
    if (!ReadFile(b.Get(), bufferB, wanted, &readB, nullptr) || readB != wanted) return 1;
    if (const int order = CompareBytes(bufferA, bufferB, wanted)) return order;
    offset += wanted;
  }
  return sizeA > sizeB ? 1 : 0;
}

int CompareByMapping(const wchar_t* fileA, const wchar_t* fileB) {
  MappedFile mappedA(fileA);
  if (!mappedA.Ok()) return -1;
  MappedFile mappedB(fileB);
  if (!mappedB.Ok()) return 1;
  const ULONGLONG common = mappedA.Size() < mappedB.Size() ? mappedA.Size() : mappedB.Size();
  for (ULONGLONG offset = 0; offset < common; offset += kCompareWindowBytes) {
    const ULONGLONG left = common - offset;
    const DWORD length = left < kCompareWindowBytes ? static_cast<DWORD>(left) : kCompareWindowBytes;
    const BYTE* viewA = mappedA.View(offset, length);
    if (!viewA) return -1;
    const BYTE* viewB = mappedB.View(offset, length);
    if (!viewB) return 1;
    if (const int order = CompareBytes(viewA, viewB, length)) return order;
  }
  // B shorter than A cannot be read over A's length: its missing bytes count as a difference.
  return mappedA.Size() > mappedB.Size() ? 1 : 0;
}

// CompareFiles over attributes the caller already has.
int CompareDescribedFiles(const wchar_t* fileA, const WIN32_FILE_ATTRIBUTE_DATA& a, const wchar_t* fileB,
                          const WIN32_FILE_ATTRIBUTE_DATA& b, int mode);

// The destination equals the source in size, last-write time and contents (CompareFiles mode 3).
bool IsSameFile(const wchar_t* destination, const WIN32_FILE_ATTRIBUTE_DATA& existing, const wchar_t* source,
                const WIN32_FIND_DATAW* knownSource) {
  WIN32_FILE_ATTRIBUTE_DATA sourceData;
  if (knownSource) {
    Sys::AttributeDataFromFindData(*knownSource, &sourceData);
  } else if (!Sys::GetFileAttributesExW(source, &sourceData)) {
    return false;
  }
  return CompareDescribedFiles(destination, existing, source, sourceData, 3) == 0;
}

// With a manifest the source is not read to compare: the destination is the same file when its size and time are
// the source's and its bytes hash to the source's entry.
bool IsSameCheckedFile(const wchar_t* destination, const WIN32_FILE_ATTRIBUTE_DATA& existing, const wchar_t* source,
                       const WIN32_FIND_DATAW* knownSource, const SourceCheck& check) {
  WIN32_FILE_ATTRIBUTE_DATA sourceData;
  if (knownSource) {
    Sys::AttributeDataFromFindData(*knownSource, &sourceData);
  } else if (!Sys::GetFileAttributesExW(source, &sourceData)) {
    return false;
  }
  return check.SizeMatches(SizeOf(existing.nFileSizeHigh, existing.nFileSizeLow)) &&
         CompareFileTime(&existing.ftLastWriteTime, &sourceData.ftLastWriteTime) == 0 &&
         check.FileMatches(destination);
}

// CompareFiles over attributes the caller already has.
int CompareDescribedFiles(const wchar_t* fileA, const WIN32_FILE_ATTRIBUTE_DATA& a, const wchar_t* fileB,
                          const WIN32_FILE_ATTRIBUTE_DATA& b, int mode) {
  if (mode & 1) {
    if (a.nFileSizeHigh != b.nFileSizeHigh) return a.nFileSizeHigh < b.nFileSizeHigh ? -1 : 1;
    if (a.nFileSizeLow != b.nFileSizeLow) return a.nFileSizeLow < b.nFileSizeLow ? -1 : 1;
  }
  if (mode & 2) {
    const LONG order = CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  if (!(mode & 3)) return 0;
  const ULONGLONG sizeA = SizeOf(a.nFileSizeHigh, a.nFileSizeLow);
  const ULONGLONG sizeB = SizeOf(b.nFileSizeHigh, b.nFileSizeLow);
  return sizeA <= kReadCompareLimit ? CompareByReading(fileA, fileB, sizeA, sizeB) : CompareByMapping(fileA, fileB);
}

}  // namespace

int CompareFiles(const wchar_t* fileA, const wchar_t* fileB, int mode) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  WIN32_FILE_ATTRIBUTE_DATA b;
  if (!Sys::GetFileAttributesExW(fileA, &a)) return -1;
  if (!Sys::GetFileAttributesExW(fileB, &b)) return 1;
  return CompareDescribedFiles(fileA, a, fileB, b, mode);
}

namespace {

// A file this copy writes goes again unless the copy finishes: a new file cut short under its name would be started
// by whoever trusts the name (the uninstaller, the next restart); an unfinished replacement is only a temporary file.
struct UnfinishedFileRemoval {
  UniqueHandle& out;
  const wchar_t* path;
  bool finished = false;
  ~UnfinishedFileRemoval() {
    if (finished || !path) return;
    out.Reset();
    LongPath::DeleteFileW(path);
  }
};

// A path that fits a buffer of MAX_PATH characters and a log record's text.
bool FitsPath(const wchar_t* path) { return lstrlenW(path) < MAX_PATH; }

}  // namespace

bool WriteFileCopy(const wchar_t* source, const wchar_t* destination, DataCopyOutcome* outcome, bool wow64,
                   const WIN32_FIND_DATAW* knownSource, SourceCheck* check) {
  *outcome = DataCopyOutcome{};
  if (AskTermination(false)) {
    outcome->cancelled = true;
    return true;
  }
  WowRedirectionGuard redirection(wow64);
  // On 95/98/Me a replacement stopped between its two moves left the old file beside an empty name.
  if (Sys::IsNarrowPlatform()) RemoveReplacementLeftovers(destination);

  // Most files of a first installation are new: creating them outright spares a look-up that, on a missing
  // name, costs as much as the creation. Only when the name is taken is the existing file examined, and then it is
  // never written over: its replacement is written beside it and takes its place once whole.
  UniqueHandle out(
      LongPath::CreateFileW(destination, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, kSequentialFileFlags));
  const bool newFile = out.Valid();
  WString temp;
  DWORD existingAttributes = INVALID_FILE_ATTRIBUTES;
  if (!newFile) {
    WIN32_FILE_ATTRIBUTE_DATA existing;
    if (Sys::GetFileAttributesExW(destination, &existing)) {
      if (check ? IsSameCheckedFile(destination, existing, source, knownSource, *check)
                : IsSameFile(destination, existing, source, knownSource)) {
        outcome->identical = true;
        if (!Sys::IsNarrowPlatform()) RemoveReplacementLeftovers(destination);
        return true;
      }
      existingAttributes = existing.dwFileAttributes;
    }
    out.Reset(CreateReplacementFile(destination, &temp));
    if (!out) return false;
  }
  UnfinishedFileRemoval unfinished{out, newFile ? destination : temp.c_str()};

  WIN32_FIND_DATAW entry;
  if (knownSource) {
    entry = *knownSource;
  } else if (!FindSourceEntry(source, &entry)) {
    ShowDataCopyError(source, GetLastError());
    outcome->failed = true;
    return true;
  }
  UniqueHandle in(LongPath::CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, kSequentialFileFlags));
  if (!in) {
    ShowDataCopyError(source, GetLastError());
    outcome->failed = true;
    return true;
  }
  CopyPhase().currentFileSize = SizeOf(entry.nFileSizeHigh, entry.nFileSizeLow);
  RefreshCopyProgress();
  if (ShouldFailOperation(FaultOperation::File)) {
    ShowDataCopyError(destination, ERROR_WRITE_FAULT);
    outcome->failed = true;
    return true;
  }

  if (!CopyData(in.Get(), out.Get(), source, destination, CopyPhase().currentFileSize, outcome, check)) {
    outcome->failed = true;
    return true;
  }
  if (outcome->cancelled) return true;
  // Bytes that are not the named file's never take a name: the new file or the temporary one goes again.
  if (check && !check->Matches()) {
    Diag::Line(L"FAILED: the distribution's file %s differs from the manifest; it is not put in place", source);
    ShowMessage(CopyPhase().dialog, FormatMessageText(IDS_COPY_DATA_FAILED, source, kDiffersFromManifest),
                MessageText(IDS_ERROR_COPYING, 1), kErrorBoxFlags);
    outcome->failed = true;
    return true;
  }
  // The copy carries the source's times. (The source's own last-access time is not restored: that needs
  // write access to a distribution that may be on read-only media.)
  SetFileTime(out.Get(), &entry.ftCreationTime, &entry.ftLastAccessTime, &entry.ftLastWriteTime);
  if (newFile) {
    unfinished.finished = true;
    return true;
  }

  // Until here a replacement can still be abandoned (a check of the copied bytes that fails returns before this
  // point): the temporary file goes and the old file was never touched. From here on the copy commits the
  // temporary file: flushed, then put in the old file's place in one step.
  if (!FlushFileBuffers(out.Get())) {
    ShowDataCopyError(destination, GetLastError());
    outcome->failed = true;
    return true;
  }
  out.Reset();
  switch (CommitReplacement(temp.c_str(), destination, existingAttributes)) {
    case ReplacementCommit::Replaced:
      unfinished.finished = true;
      return true;
    case ReplacementCommit::MovedAside:
      unfinished.finished = true;
      outcome->movedAside = true;
      return true;
    case ReplacementCommit::InUse:
      break;
  }
  return false;
}

bool CopyAtReboot(const wchar_t* source, const wchar_t* destination, bool wow64, const SourceCheck* check) {
  WowRedirectionGuard redirection(wow64);
  // The replacement waits beside the file it replaces, in a folder only administrators change: in the user's
  // temporary folder anyone could swap it before the restart puts it in place.
  wchar_t stagingFolder[MAX_PATH];
  wchar_t staged[MAX_PATH];
  if (!FitsPath(destination)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  lstrcpyW(stagingFolder, destination);
  wchar_t* lastSlash = wcsrchr(stagingFolder, L'\\');
  if (!lastSlash) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  lastSlash[1] = L'\0';
  // The staged file is recorded before it is made, so that a setup stopped at any moment leaves none the
  // uninstaller does not know of; its name is drawn first and the file then made new under it.
  UniqueHandle made;
  UINT unique = (GetTickCount() ^ GetCurrentProcessId()) & 0xFFFF;
  for (int attempt = 0; attempt < 64 && !made; ++attempt, unique = (unique + 1) & 0xFFFF) {
    if (!Sys::GetTempFileNameW(stagingFolder, L"QSS", unique ? unique : 1, staged)) return false;
    if (Sys::GetFileAttributesW(staged) != INVALID_FILE_ATTRIBUTES) continue;
    // Called outside an installation (no log yet), there is no log to record it in.
    if (EngineRun() && EngineRun()->uninstallLogPath[0]) {
      RecordStagedReplacement(staged, wow64);
    }
    made.Reset(LongPath::CreateFileW(staged, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
  }
  if (!made) return false;
  made.Reset();
  bool scheduled = Sys::CopyFileW(source, staged, FALSE) != FALSE;
  // The replacement is judged where no user can change it any more.
  if (scheduled && check && !check->FileMatches(staged)) {
    Diag::Line(L"FAILED: the distribution's file %s differs from the manifest; it is not put in place", source);
    SetLastError(ERROR_FILE_CORRUPT);
    scheduled = false;
  }
  if (scheduled && Sys::IsNarrowPlatform()) {
    scheduled = ScheduleReplaceInWininit(destination, staged);
  } else if (scheduled) {
    // The old file goes and the new one takes its place when the system next starts; both or neither.
    scheduled = MoveFileWithFallback(destination, nullptr, kMoveDelayUntilReboot);
    if (scheduled && !MoveFileWithFallback(staged, destination, kMoveDelayUntilReboot)) {
      CancelPendingDeletion(destination);
      scheduled = false;
    }
  }
  if (!scheduled) {
    const DWORD error = GetLastError();
    Sys::DeleteFileW(staged);
    SetLastError(error);
    return false;
  }
  Diag::Line(L"File %s: replaced at the next restart by %s", destination, staged);
  return true;
}

bool CopyIfMissing(const wchar_t* destination, const wchar_t* source, bool wow64) {
  WowRedirectionGuard redirection(wow64);
  if (Sys::GetFileAttributesW(destination) != INVALID_FILE_ATTRIBUTES) return true;
  // Recorded before the copy, so that a setup stopped in between leaves nothing the log does not name.
  RecordFileCopiedMissing(destination, wow64);
  const BOOL copied = Sys::CopyFileW(source, destination, FALSE);
  if (copied) Diag::Line(L"File %s: copied (it was missing)", destination);
  if (!copied) {
    Diag::Failure(L"copying", destination, GetLastError());
    // A restart is needed only for a replacement that will happen.
    if (CopyAtReboot(source, destination, wow64)) Shared().rebootRequired = 1;
    return false;
  }
  return true;
}
