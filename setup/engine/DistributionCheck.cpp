#include "DistributionCheck.h"

#include <cwchar>
#include <new>

#include "../foundation/DiagnosticLog.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "Folders.h"
#include "foundation/LongPath.h"
#include "SourceCheck.h"

namespace {

constexpr DWORD kHashBlockBytes = 64 * 1024;

// Hashed: its bytes are the named ones. Deferred: a file that is only copied (no program, library or driver); the
// walk below finds it with its size, and its bytes are hashed in the copy's own read, which puts nothing in place
// that differs and fails the copy (rolled back). Its one open and read are the copy's: one more of each per file
// cost the check as much as the copy costs.
enum class FileCheck { NotChecked, Hashed, Deferred, Differs, Missing };

// What is run or loaded once copied is hashed now, so that a damaged program, library or driver stops the run before
// anything is changed; every other named file is looked at for its presence and size.
bool HashedBeforeUse(const ManifestEntry& entry) {
  const wchar_t* name = entry.path;
  for (const wchar_t* p = entry.path; *p; ++p)
    if (*p == L'\\') name = p + 1;
  return IsCodeFile(name);
}

FileCheck CheckFile(const wchar_t* path, const ManifestEntry& entry, BYTE* buffer) {
  if (!HashedBeforeUse(entry)) return FileCheck::Deferred;
  UniqueHandle file(Sys::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    Diag::Failure(L"opening the distribution's file", path, GetLastError());
    return FileCheck::Missing;
  }
  DWORD high = 0;
  const DWORD low = GetFileSize(file.Get(), &high);
  if (((static_cast<ULONGLONG>(high) << 32) | low) != entry.size) return FileCheck::Differs;
  SourceCheck check(entry);
  DWORD read = 0;
  for (;;) {
    if (!ReadFile(file.Get(), buffer, kHashBlockBytes, &read, nullptr)) {
      Diag::Failure(L"reading the distribution's file", path, GetLastError());
      return FileCheck::Missing;
    }
    if (read == 0) break;
    check.Read(buffer, read);
  }
  return check.Matches() ? FileCheck::Hashed : FileCheck::Differs;
}

// The named files are hashed ahead on up to four processors at once, each taking the next file not yet taken:
// hashing is what the check costs. A fault stops the others from taking more; the ordered pass that follows
// judges the files in manifest order and checks itself any the workers left.
constexpr DWORD kMostCheckThreads = 4;

struct AheadChecks {
  const wchar_t* sourceFolder;
  const std::vector<ManifestEntry>* manifest;
  std::vector<FileCheck> results;
  volatile LONG next = 0;
  volatile LONG stop = 0;
};

void CheckAhead(AheadChecks& checks) {
  BYTE* buffer = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, kHashBlockBytes));
  if (!buffer) return;
  const LONG count = static_cast<LONG>(checks.manifest->size());
  wchar_t path[MAX_PATH];
  while (!checks.stop) {
    const LONG index = InterlockedIncrement(&checks.next) - 1;
    if (index >= count) break;
    const ManifestEntry& entry = (*checks.manifest)[index];
    if (lstrlenW(checks.sourceFolder) + lstrlenW(entry.path) >= MAX_PATH) break;  // the ordered pass reports it
    lstrcpyW(path, checks.sourceFolder);
    lstrcatW(path, entry.path);
    const FileCheck check = CheckFile(path, entry, buffer);
    checks.results[index] = check;
    if (check != FileCheck::Hashed && check != FileCheck::Deferred) InterlockedExchange(&checks.stop, 1);
  }
  HeapFree(GetProcessHeap(), 0, buffer);
}

DWORD WINAPI CheckAheadThread(void* parameter) {
  CheckAhead(*static_cast<AheadChecks*>(parameter));
  return 0;
}

void CheckAllAhead(AheadChecks& checks) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  DWORD threads = system.dwNumberOfProcessors < kMostCheckThreads ? system.dwNumberOfProcessors : kMostCheckThreads;
  if (threads > checks.manifest->size()) threads = static_cast<DWORD>(checks.manifest->size());
  UniqueHandle helpers[kMostCheckThreads];
  HANDLE waitFor[kMostCheckThreads];
  DWORD started = 0;
  for (DWORD i = 1; i < threads; ++i) {
    helpers[started].Reset(CreateThread(nullptr, 0, CheckAheadThread, &checks, 0, nullptr));
    if (helpers[started]) waitFor[started] = helpers[started].Get(), ++started;
  }
  CheckAhead(checks);
  if (started) WaitForMultipleObjects(started, waitFor, TRUE, INFINITE);
}

bool Fail(DistributionVerdict* verdict, DistributionFault fault, const wchar_t* relativePath) {
  verdict->fault = fault;
  lstrcpynW(verdict->file, relativePath, MAX_PATH);
  return false;
}

bool CheckNamedFiles(const wchar_t* sourceFolder, const std::vector<ManifestEntry>& manifest,
                     DistributionVerdict* verdict, BYTE* buffer, std::vector<FileCheck>* results) {
  AheadChecks ahead;
  ahead.sourceFolder = sourceFolder;
  ahead.manifest = &manifest;
  ahead.results.assign(manifest.size(), FileCheck::NotChecked);
  CheckAllAhead(ahead);
  wchar_t path[MAX_PATH];
  for (size_t index = 0; index < manifest.size(); ++index) {
    const ManifestEntry& entry = manifest[index];
    if (lstrlenW(sourceFolder) + lstrlenW(entry.path) >= MAX_PATH) return Fail(verdict, DistributionFault::Missing, entry.path);
    lstrcpyW(path, sourceFolder);
    lstrcatW(path, entry.path);
    FileCheck& check = ahead.results[index];
    if (check == FileCheck::NotChecked) check = CheckFile(path, entry, buffer);
    if (check == FileCheck::Hashed) ++verdict->hashedFiles;
    if (check == FileCheck::Hashed || check == FileCheck::Deferred) continue;
    return Fail(verdict, check == FileCheck::Differs ? DistributionFault::Differs : DistributionFault::Missing,
                entry.path);
  }
  results->swap(ahead.results);
  return true;
}

// The walk finds the files the manifest does not name, and the named files that are only copied with their sizes.
// It goes to every depth, through paths longer than MAX_PATH too (in the "\\?\" form); one buffer holds the
// relative path as it grows, so that a deep tree costs no stack per character.
struct UnnamedWalk {
  const wchar_t* sourceFolder;
  const std::vector<ManifestEntry>* manifest;
  DistributionVerdict* verdict;
  const std::vector<FileCheck>* results;  // of the named files, by their place in the manifest
  std::vector<char>* found;               // the named files the walk met as files
  wchar_t relative[kCopyPathChars];  // the folder below the root ("" or ending in a backslash)
  wchar_t pattern[kCopyPathChars + 8];
};

bool FormPattern(UnnamedWalk& walk) {
  const int length = lstrlenW(walk.sourceFolder) + lstrlenW(walk.relative) + 1;
  // The long form needs a full drive path; other roots (a share) keep the plain form and its limit.
  const bool longForm = length >= MAX_PATH && walk.sourceFolder[0] && walk.sourceFolder[1] == L':';
  if (length + (longForm ? 4 : 0) >= kCopyPathChars + 8 || (!longForm && length >= MAX_PATH)) return false;
  lstrcpyW(walk.pattern, longForm ? L"\\\\?\\" : L"");
  lstrcatW(walk.pattern, walk.sourceFolder);
  lstrcatW(walk.pattern, walk.relative);
  lstrcatW(walk.pattern, L"*");
  return true;
}

bool CheckUnnamedFiles(UnnamedWalk& walk) {
  DistributionVerdict* verdict = walk.verdict;
  // Refused rather than left unlooked-at: a folder too deep for any walk of the setup's.
  if (!FormPattern(walk)) return Fail(verdict, DistributionFault::ForeignProgram, walk.relative);
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(walk.pattern, &entry));
  if (!find) return true;
  const int relativeLength = lstrlenW(walk.relative);
  bool result = true;
  do {
    const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder && IsDotEntry(entry.cFileName)) continue;
    if (relativeLength + lstrlenW(entry.cFileName) + 2 >= kCopyPathChars) {
      walk.relative[relativeLength] = L'\0';
      lstrcatW(walk.relative, entry.cFileName);  // cut to what fits for the report
      result = Fail(verdict, DistributionFault::ForeignProgram, walk.relative);
      break;
    }
    walk.relative[relativeLength] = L'\0';
    lstrcatW(walk.relative, entry.cFileName);
    if (isFolder) {
      lstrcatW(walk.relative, L"\\");
      result = CheckUnnamedFiles(walk);
      if (!result) break;
      continue;
    }
    if (!relativeLength && lstrcmpiW(entry.cFileName, L"setup.exe") == 0) continue;  // carries the manifest
    if (const ManifestEntry* named = FindManifestEntry(*walk.manifest, walk.relative)) {
      const size_t index = static_cast<size_t>(named - walk.manifest->data());
      (*walk.found)[index] = 1;
      const ULONGLONG size = (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
      if ((*walk.results)[index] == FileCheck::Deferred && size != named->size) {
        result = Fail(verdict, DistributionFault::Differs, named->path);
        break;
      }
      continue;
    }
    if (IsCodeFile(entry.cFileName)) {
      result = Fail(verdict, DistributionFault::ForeignProgram, walk.relative);
      break;
    }
    ++verdict->unnamedFiles;
    Diag::Line(IsUncheckedCopyArea(walk.relative) ? L"Distribution: %s is not in the manifest; it is copied unchecked"
                                                  : L"Distribution: %s is not in the manifest; it is not copied",
               walk.relative);
  } while (Sys::FindNextFileW(find.Get(), &entry));
  walk.relative[relativeLength] = L'\0';
  return result;
}

}  // namespace

bool IsUncheckedCopyArea(const wchar_t* relativePath) {
  static const wchar_t* const kAreas[] = {L"Translation\\", L"Program Files\\Help\\"};
  for (const wchar_t* area : kAreas)
    if (_wcsnicmp(relativePath, area, lstrlenW(area)) == 0) return true;
  return false;
}

bool IsCodeFile(const wchar_t* name) {
  static const wchar_t* const kCodeExtensions[] = {L".exe", L".dll", L".sys", L".vxd", L".drv", L".ocx", L".cpl",
                                                   L".scr", L".com", L".386", L".cat", L".inf", L".msi", L".bat",
                                                   L".cmd", L".pif", L".lnk"};
  const wchar_t* dot = nullptr;
  for (const wchar_t* p = name; *p; ++p)
    if (*p == L'.') dot = p;
  // A name the system cuts (trailing dots or blanks) could be code under another name: counted as code.
  const int length = lstrlenW(name);
  if (length > 0 && (name[length - 1] == L'.' || name[length - 1] == L' ')) return true;
  if (!dot) return false;
  for (const wchar_t* extension : kCodeExtensions)
    if (lstrcmpiW(dot, extension) == 0) return true;
  return false;
}

DistributionVerdict VerifyDistribution(const wchar_t* sourceFolder, const std::vector<ManifestEntry>& manifest) {
  DistributionVerdict verdict;
  BYTE* buffer = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, kHashBlockBytes));
  if (!buffer) {
    Fail(&verdict, DistributionFault::Missing, L"");
    return verdict;
  }
  std::vector<FileCheck> results;
  if (!CheckNamedFiles(sourceFolder, manifest, &verdict, buffer, &results)) {
    HeapFree(GetProcessHeap(), 0, buffer);
    return verdict;
  }
  HeapFree(GetProcessHeap(), 0, buffer);
  std::vector<char> found(manifest.size(), 0);
  UnnamedWalk* walk = new (std::nothrow) UnnamedWalk{sourceFolder, &manifest, &verdict, &results, &found, {}, {}};
  if (!walk) {
    Fail(&verdict, DistributionFault::Missing, L"");
    return verdict;
  }
  CheckUnnamedFiles(*walk);
  delete walk;
  if (verdict.fault != DistributionFault::None) return verdict;
  // A named file the walk did not meet is missing (or a folder stands in its place).
  for (size_t index = 0; index < manifest.size(); ++index) {
    if (results[index] == FileCheck::Deferred && !found[index]) {
      Fail(&verdict, DistributionFault::Missing, manifest[index].path);
      break;
    }
  }
  return verdict;
}
