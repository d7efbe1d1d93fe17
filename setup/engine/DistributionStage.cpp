#include "DistributionStage.h"

#include <cwchar>
#include <cwctype>
#include <memory>
#include <new>

#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../platform/LogFileSecurity.h"
#include "DistributionManifest.h"
#include "foundation/FolderTree.h"
#include "log/RunningLogPlace.h"
#include "log/StageFolders.h"
#include "SourceCheck.h"

namespace {

constexpr DWORD kStageBlockBytes = 64 * 1024;

struct Stage {
  HANDLE background = nullptr;         // the thread that stages the start-up files, until it is waited for
  DWORD backgroundThread = 0;
  const wchar_t* const* backgroundPaths = nullptr;
  int backgroundCount = 0;
  bool staged = false;                 // a manifest is loaded and the stage folder exists
  wchar_t source[kPathChars] = {};     // the distribution's root, ending in a backslash
  wchar_t folder[kPathChars] = {};     // this run's stage, ending in a backslash
  StageFault fault = StageFault::None;
  wchar_t faultFile[kPathChars] = {};
};

Stage& RunStageUnwaited() {
  static Stage stage;
  return stage;
}

// The stage once the start-up staging has finished (on that thread itself: as it is).
Stage& RunStage() {
  Stage& stage = RunStageUnwaited();
  if (stage.background && GetCurrentThreadId() != stage.backgroundThread) {
    WaitForSingleObject(stage.background, INFINITE);
    CloseHandle(stage.background);
    stage.background = nullptr;
  }
  return stage;
}

StageFault StagePath(const wchar_t* relativePath) {
  const int length = lstrlenW(relativePath);
  return length > 0 && relativePath[length - 1] == L'\\' ? StageDistributionFolder(relativePath)
                                                          : StageDistributionFile(relativePath);
}

DWORD WINAPI StageStartUpFiles(void*) {
  Stage& stage = RunStageUnwaited();
  if (OpenDistributionStage(stage.source))
    for (int i = 0; i < stage.backgroundCount; ++i) StagePath(stage.backgroundPaths[i]);
  return 0;
}

const std::vector<ManifestEntry>* LoadedManifest(ManifestSource* sourceOut = nullptr) {
  ManifestSource source;
  int badLine = 0;
  const std::vector<ManifestEntry>& manifest = RunManifest(&source, &badLine);
  if (sourceOut) *sourceOut = source;
  return source == ManifestSource::Loaded ? &manifest : nullptr;
}

StageFault Remember(StageFault fault, const wchar_t* relativePath) {
  Stage& stage = RunStage();
  if (fault != StageFault::None && stage.fault == StageFault::None) {
    stage.fault = fault;
    lstrcpynW(stage.faultFile, relativePath, kPathChars);
  }
  return fault;
}

// The one place the stage folder is made: new, with the administrators-only list, and not a link. (A folder opened
// by handle without following links can take its place.)
bool CreateStageFolder(const wchar_t* path) {
  LogFileSecurity security(true);
  if (security.Missing()) return false;
  if (!Sys::CreateDirectoryW(path, security.Attributes())) return false;
  UniqueHandle held(Sys::CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  if (held && GetFileInformationByHandle(held.Get(), &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return true;
  held.Reset();
  Sys::RemoveDirectoryW(path);
  return false;
}

// Makes the folders of `relativePath` below the stage (each one inherits the stage's list).
bool MakeStageFolders(const wchar_t* relativePath) {
  const Stage& stage = RunStage();
  wchar_t path[kPathChars];
  if (!FormatFits(path, kPathChars, L"%s%s", stage.folder, relativePath)) return false;
  const int start = lstrlenW(stage.folder);
  for (int i = start; path[i]; ++i) {
    if (path[i] != L'\\') continue;
    path[i] = L'\0';
    const bool made = Sys::CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    path[i] = L'\\';
    if (!made) return false;
  }
  return true;
}

// Copies the distribution's file into the stage, hashing what it reads; the copy is kept only when it matches.
StageFault CopyAndHash(const ManifestEntry& entry) {
  const Stage& stage = RunStage();
  wchar_t source[kPathChars], staged[kPathChars];
  if (!FormatFits(source, kPathChars, L"%s%s", stage.source, entry.path) ||
      !FormatFits(staged, kPathChars, L"%s%s", stage.folder, entry.path))
    return StageFault::Missing;
  UniqueHandle in(Sys::CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in) {
    Diag::Failure(L"opening the distribution's file", source, GetLastError());
    return StageFault::Missing;
  }
  if (!MakeStageFolders(entry.path)) {
    Diag::Failure(L"making the stage's folder for", staged, GetLastError());
    return StageFault::NoFolder;
  }
  UniqueHandle out(Sys::CreateFileW(staged, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!out) {
    Diag::Failure(L"staging", staged, GetLastError());
    return StageFault::NoFolder;
  }
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kStageBlockBytes]);
  StageFault fault = buffer ? StageFault::None : StageFault::NoFolder;
  SourceCheck check(entry);
  while (fault == StageFault::None) {
    DWORD read = 0, written = 0;
    if (!ReadFile(in.Get(), buffer.get(), kStageBlockBytes, &read, nullptr)) {
      Diag::Failure(L"reading the distribution's file", source, GetLastError());
      fault = StageFault::Missing;
      break;
    }
    if (read == 0) break;
    check.Read(buffer.get(), read);
    if (check.ReadTooMuch()) fault = StageFault::Differs;
    else if (!WriteFile(out.Get(), buffer.get(), read, &written, nullptr) || written != read) fault = StageFault::NoFolder;
  }
  if (fault == StageFault::None && !check.Matches()) fault = StageFault::Differs;
  out.Reset();
  if (fault != StageFault::None) {
    Sys::DeleteFileW(staged);
    if (fault == StageFault::Differs) Diag::Line(L"FAILED: the distribution's file %s differs from the manifest; it is not used", source);
  }
  return fault;
}

}  // namespace

bool OpenDistributionStage(const wchar_t* sourceFolder) {
  Stage& stage = RunStage();
  if (sourceFolder != stage.source) lstrcpynW(stage.source, sourceFolder, kPathChars);
  if (stage.staged || !LoadedManifest()) return true;
  wchar_t logFolder[MAX_PATH];
  wchar_t folder[kPathChars];
  // Stages killed runs left are removed as this one ends (RemoveRunningLogFolderIfEmpty), not while it starts.
  if (PrepareRunningLogFolder(logFolder)) {
    if (FormatFits(folder, kPathChars, L"%s\\%s%lx", logFolder, kStagePrefix,
                   static_cast<unsigned long>(GetCurrentProcessId()))) {
      // A stage of this number is one an ended run of the same process number left.
      if (Sys::GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES) RemoveFolderTree(folder, true);
      if (CreateStageFolder(folder) && FormatFits(stage.folder, kPathChars, L"%s\\", folder)) {
        stage.staged = true;
        Diag::Line(L"Distribution: the files the setup opens itself are staged in %s", folder);
        return true;
      }
    }
  }
  Diag::Line(L"FAILED: no stage folder for the distribution's files can be made below %s", logFolder);
  Remember(StageFault::NoFolder, L"");
  return false;
}

StageFault StageDistributionFile(const wchar_t* relativePath) {
  const std::vector<ManifestEntry>* manifest = LoadedManifest();
  if (!manifest) return StageFault::None;
  if (!RunStage().staged) return Remember(StageFault::NoFolder, relativePath);
  const ManifestEntry* entry = FindManifestEntry(*manifest, relativePath);
  if (!entry) return StageFault::None;
  return Remember(CopyAndHash(*entry), relativePath);
}

StageFault StageDistributionFolder(const wchar_t* relativeFolder) {
  const std::vector<ManifestEntry>* manifest = LoadedManifest();
  if (!manifest) return StageFault::None;
  wchar_t key[kPathChars];
  int length = 0;
  for (; relativeFolder[length] && length < kPathChars - 1; ++length)
    key[length] = static_cast<wchar_t>(relativeFolder[length] < 0x80 ? towupper(relativeFolder[length]) : relativeFolder[length]);
  key[length] = L'\0';
  for (const ManifestEntry& entry : *manifest) {
    if (wcsncmp(entry.key, key, length) != 0) continue;
    const StageFault fault = StageDistributionFile(entry.path);
    if (fault != StageFault::None) return fault;
  }
  return StageFault::None;
}

StageFault StagedFault(const wchar_t** relativePath) {
  *relativePath = RunStage().faultFile;
  return RunStage().fault;
}

bool DistributionStaged() { return RunStage().staged; }

bool DistributionStageFolder(wchar_t (&folder)[kPathChars]) {
  const Stage& stage = RunStage();
  if (!stage.staged) return false;
  lstrcpynW(folder, stage.folder, kPathChars);
  return true;
}

bool DistributionFileToUse(const wchar_t* relativePath, wchar_t (&path)[kPathChars]) {
  const Stage& stage = RunStage();
  ManifestSource source;
  if (!LoadedManifest(&source)) {
    // Without a manifest the distribution's own files are used; with a damaged one, none.
    const RunInputs* run = EngineRun();
    const wchar_t* root = run ? run->sourceFolder : stage.source[0] ? stage.source : nullptr;
    return source == ManifestSource::Absent && root && FormatFits(path, kPathChars, L"%s%s", root, relativePath);
  }
  // A file not staged yet is staged at its first use; a stage of another distribution (a test's) is not used.
  const RunInputs* run = EngineRun();
  if (stage.staged && run && lstrcmpiW(run->sourceFolder, stage.source) != 0) CloseDistributionStage();
  if (!stage.staged && (!run || !OpenDistributionStage(run->sourceFolder))) return false;
  if (!FormatFits(path, kPathChars, L"%s%s", stage.folder, relativePath)) return false;
  const int length = lstrlenW(relativePath);
  const bool folder = length == 0 || relativePath[length - 1] == L'\\';
  DWORD attributes = Sys::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (folder) return StageDistributionFolder(relativePath) == StageFault::None;
    StageDistributionFile(relativePath);
    attributes = Sys::GetFileAttributesW(path);
  }
  return folder || (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY));
}

void StageInBackground(const wchar_t* sourceFolder, const wchar_t* const* relativePaths, int count) {
  Stage& stage = RunStage();
  lstrcpynW(stage.source, sourceFolder, kPathChars);
  LoadedManifest();  // loaded here: the manifest is read on one thread only
  stage.backgroundPaths = relativePaths;
  stage.backgroundCount = count;
  stage.background = CreateThread(nullptr, 0, StageStartUpFiles, nullptr, CREATE_SUSPENDED, &stage.backgroundThread);
  if (stage.background) {
    ResumeThread(stage.background);
  } else {
    StageStartUpFiles(nullptr);
  }
}

void CloseDistributionStage() {
  Stage& stage = RunStage();
  if (!stage.staged) return;
  stage.staged = false;
  wchar_t folder[kPathChars];
  lstrcpynW(folder, stage.folder, kPathChars);
  const int length = lstrlenW(folder);
  if (length > 0) folder[length - 1] = L'\0';
  if (!RemoveFolderTree(folder, true)) Diag::Line(L"Stage %s could not be removed: the next run removes it", folder);
  RemoveRunningLogFolderIfEmpty();
}
