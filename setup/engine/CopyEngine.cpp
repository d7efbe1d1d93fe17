#include "CopyEngine.h"

#include "log/EngineContext.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../platform/Wow64.h"
#include "log/EngineMessages.h"
#include "CopyFilter.h"
#include "CopyPlan.h"
#include "DistributionCheck.h"
#include "DistributionManifest.h"
#include "CopyProgress.h"
#include "FileCopy.h"
#include "log/FileReplacement.h"
#include "Folders.h"
#include "foundation/LongPath.h"
#include "SharedFiles.h"
#include "SourceCheck.h"
#include "log/UninstallLog.h"
#include "log/records/CommandRecords.h"

namespace {

constexpr wchar_t kMainProgram[] = L"Quellsafe.exe";
constexpr wchar_t kWin9xMainProgram[] = L"QS8_W95.exe";

// folder + name (+ a backslash), refused when it would not fit.
bool JoinPath(wchar_t* out, const wchar_t* folder, const wchar_t* name, bool addBackslash) {
  const int folderLength = lstrlenW(folder);
  const int nameLength = lstrlenW(name);
  // Equality is refused too, because the terminator needs a place. With a limit of 10, a folder of
  // 5 and a name of 3 fit with the backslash (9, terminator at index 9); a name of 4 makes 10 and
  // fails. A refusal leaves `out` untouched.
  if (folderLength + nameLength + (addBackslash ? 1 : 0) >= kCopyPathChars) return false;
  CopyMemory(out, folder, folderLength * sizeof(wchar_t));
  CopyMemory(out + folderLength, name, nameLength * sizeof(wchar_t));
  int end = folderLength + nameLength;
  if (addBackslash) out[end++] = L'\\';
  out[end] = L'\0';
  return true;
}

void ShowPathTooLong(const wchar_t* folder, const wchar_t* name) {
  WString path(folder);
  path.Append(name);
  ShowMessage(CopyPhase().dialog, FormatMessageText(IDS_COPY_DATA_FAILED, path.c_str(), L"The path is too long."),
                  MessageText(IDS_ERROR_COPYING, 1), kErrorBoxFlags);
}

// With a manifest, a file it does not name is copied only into the translation and help folders; a folder is walked
// only when the manifest names something in it or it lies there. The log says what was left out.
bool LeftOutUnnamed(const wchar_t* source, bool isFolder) {
  if (!RunHasManifest()) return false;
  // Files from elsewhere (the languages a run downloaded) are not the distribution's: other rules judge them.
  const wchar_t* relative = RelativeToDistribution(source);
  if (!relative || IsUncheckedCopyArea(relative)) return false;
  if (isFolder ? ManifestNamesFilesBelow(source) : ManifestEntryOfSource(source) != nullptr) return false;
  Diag::Line(isFolder ? L"Folder %s: not copied, the manifest names nothing in it" : L"File %s: not copied, the manifest does not name it",
             source);
  return true;
}

// Step 5 of an upgrade: the running product programs let go of their files.
void NotifyRunningPrograms() {
  // SendMessageA returns only after the window has handled the message, so a program that releases
  // its files in its handler has done so before copying starts. FindWindowA gives one window for a
  // class, and a class without a window is passed over.
  static const char* const kClasses[] = {"QSResidentClass", "Quellsafe Control Panel", "QSWipeTMWndClass",
                                         "QSArchWndClass"};
  for (const char* windowClass : kClasses) {
    HWND window = FindWindowA(windowClass, nullptr);
    if (window) SendMessageA(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("UnInstall"));
  }
}

// On 95/98/Me the 95 family's main program is installed under the main program's name, in place of the NT family's;
// the distribution keeps both as they are. False for a file of `sourceFolder` that is not installed on this
// Windows; otherwise *name is the name it is installed under.
bool InstalledName(const wchar_t* sourceFolder, const wchar_t** name) {
  const RunInputs& app = Inputs();
  wchar_t programs[kCopyPathChars];
  if (app.isNT || !JoinPath(programs, app.sourceFolder, L"Program files\\", false) ||
      lstrcmpiW(programs, sourceFolder) != 0)
    return true;
  if (lstrcmpiW(*name, kMainProgram) == 0) {
    Diag::Line(L"File %s%s: not installed, the 95/98/Me program %s takes its place", sourceFolder, *name,
               kWin9xMainProgram);
    return false;
  }
  if (lstrcmpiW(*name, kWin9xMainProgram) == 0) *name = kMainProgram;
  return true;
}

// The folder's last name as the distribution spells it ("Program Files" for "Program files"): a file system that
// keeps letter case (Wine's) then finds each file below it at once, where another spelling makes it search the
// folder's parent for every file. Left as it is when the folder is not there.
void TakeStoredSpelling(wchar_t (&folder)[kCopyPathChars]) {
  const int length = lstrlenW(folder);
  if (length < 2 || folder[length - 1] != L'\\') return;
  folder[length - 1] = L'\0';
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(folder, &entry));
  wchar_t* name = wcsrchr(folder, L'\\');
  if (find && name && lstrlenW(entry.cFileName) == lstrlenW(name + 1) && lstrcmpiW(entry.cFileName, name + 1) == 0)
    lstrcpyW(name + 1, entry.cFileName);
  folder[length - 1] = L'\\';
}

}  // namespace

// Counts everything on the distribution without asking the copy filter, so the total can be larger
// than what is really copied. A subfolder whose path is too long adds nothing.
ULONGLONG GetDistributionSize(const wchar_t* folder) {
  wchar_t pattern[kCopyPathChars];
  if (!JoinPath(pattern, folder, L"*", false)) return 0;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(pattern, &entry));
  if (!find) return 0;
  ULONGLONG total = 0;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (IsDotEntry(entry.cFileName)) continue;
      wchar_t sub[kCopyPathChars];
      if (JoinPath(sub, folder, entry.cFileName, true)) total += GetDistributionSize(sub);
    } else {
      // The high half is widened before the shift, since shifting a 32-bit value by 32 is
      // undefined. High 1 and low 5 give 4294967301 bytes.
      total += (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    }
  } while (Sys::FindNextFileW(find.Get(), &entry));
  return total;
}

bool CopyTree(const wchar_t* sourceFolder, const wchar_t* destinationFolder, bool checkShared, bool wow64,
              const wchar_t* pattern, MessageRule messages) {
  for (;;) {  // a Retry after a failed folder creation walks the folder again from its first entry
    wchar_t search[kCopyPathChars];
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find;
    if (JoinPath(search, sourceFolder, pattern, false)) find.Reset(Sys::FindFirstFileW(search, &entry));
    if (!find) {
      if (MessageShown(messages)) {
        ShowMessage(Shared().wizardOwner, sourceFolder,
                        MessageText(IDS_INVALID_SOURCE_FOLDER, 1), kErrorBoxFlags);
      }
      return false;
    }
    bool result = true;
    bool retry = false;
    do {
      wchar_t source[kCopyPathChars];
      wchar_t destination[kCopyPathChars];
      const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (isFolder && IsDotEntry(entry.cFileName)) continue;
      const wchar_t* installedName = entry.cFileName;
      if (!isFolder && !InstalledName(sourceFolder, &installedName)) continue;
      if (!JoinPath(source, sourceFolder, entry.cFileName, false) ||
          !JoinPath(destination, destinationFolder, installedName, false) ||
          (isFolder && (lstrlenW(source) + 1 >= kCopyPathChars || lstrlenW(destination) + 1 >= kCopyPathChars))) {
        // The manifest names no path this long: with one, it is left out as any unnamed file is.
        if (RunHasManifest()) {
          Diag::Line(L"Entry %s of %s: not copied, the manifest names no path that long", entry.cFileName, sourceFolder);
          continue;
        }
        ShowPathTooLong(sourceFolder, entry.cFileName);
        result = false;
        break;
      }
      if (!isFolder) {
        result = CopyDistributionFile(source, destination, checkShared, wow64, &entry);
        continue;
      }
      if (!PassesCopyFilter(destination, source)) continue;
      lstrcatW(source, L"\\");
      lstrcatW(destination, L"\\");
      if (LeftOutUnnamed(source, true)) continue;
      {
        WowRedirectionGuard redirection(wow64);
        if (!FolderExists(destination)) LongPath::CreateDirectoryW(destination);
        result = FolderExists(destination);
      }
      if (!result && MessageShown(messages)) {
        const int answer =
            ShowMessage(CopyPhase().dialog, destination,
                            MessageText(IDS_CREATE_DIRECTORY_ERROR, 1),
                            MB_RETRYCANCEL | MB_ICONHAND | MB_TOPMOST);
        if (answer == IDRETRY) {
          retry = true;
          break;
        }
      }
      // The subfolders ask under the same rule: a walk that asks nothing must not ask from below.
      if (result) result = CopyTree(source, destination, checkShared, wow64, L"*", messages);
    } while (result && Sys::FindNextFileW(find.Get(), &entry));
    if (!retry) return result;
  }
}

bool CopyDistributionFile(const wchar_t* source, const wchar_t* destination, bool checkShared, bool wow64,
                          const WIN32_FIND_DATAW* knownSource) {
  if (!PassesCopyFilter(destination, source)) {
    Diag::Line(L"File %s: skipped, not part of the chosen utilities", destination);
    return true;
  }
  // The bytes the copy reads are the ones checked: a file changed since the distribution's check fails here.
  const ManifestEntry* named = ManifestEntryOfSource(source);
  if (!named && LeftOutUnnamed(source, false)) return true;
  static const ManifestEntry kUnnamed{};
  SourceCheck check(named ? *named : kUnnamed);
  SourceCheck* checked = named ? &check : nullptr;
  // A shared file may raise the version question: the dialog names it first.
  ShowCopyFile(source, destination, checkShared);
  CopyPhase().bytesDoneFile = 0;
  RefreshCopyProgress();

  if (checkShared) {
    bool terminate = false;
    if (!CheckSharedFile(source, destination, &terminate, wow64)) {
      Diag::Line(L"File %s: %s", destination, terminate ? L"installation stopped at the version question" : L"kept");
      return !terminate;
    }
  }
  // A file just found by the folder search exists; only a file named by a caller is looked for.
  if (!knownSource && Sys::GetFileAttributesW(source) == INVALID_FILE_ATTRIBUTES) {
    Diag::Failure(L"finding the source", source, GetLastError());
    ShowMessage(CopyPhase().dialog, source, MessageText(IDS_SOURCE_MISSING, 1),
                    kErrorBoxFlags);
    return false;
  }
  DataCopyOutcome outcome;
  if (!WriteFileCopy(source, destination, &outcome, wow64, knownSource, checked)) {
    Diag::Failure(L"opening for writing", destination, GetLastError());
    // The warning promises the copy at the restart: it is shown once that copy is arranged. A replacement that
    // cannot be arranged is a copy that fails, with the message of one, and asks for no restart.
    if (!CopyAtReboot(source, destination, wow64, checked)) {
      const DWORD error = GetLastError();
      Diag::Failure(L"preparing the replacement at restart of", destination, error);
      ShowDataCopyError(destination, error);
      return false;
    }
    if (!Shared().rebootRequired) {
      if (MessageShown(MessageRule::NotWhenSilent)) {
        ShowMessage(CopyPhase().dialog, FormatMessageText(IDS_COPY_AFTER_REBOOT, destination),
                        MessageText(IDS_WARNING, 1),
                        MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
      }
      Shared().rebootRequired = 1;
    }
  } else if (outcome.cancelled) {
    Diag::Line(L"File %s: cancelled after %I64u of %I64u bytes", destination, CopyPhase().bytesDoneFile,
               CopyPhase().currentFileSize);
  } else {
    Diag::Line(L"File %s: %s", destination,
               outcome.cancelled    ? L"cancelled"
               : outcome.failed     ? L"failed"
               : outcome.identical  ? L"skipped, identical"
               : outcome.movedAside ? L"copied; the file in use is deleted at the next restart"
                                    : L"copied");
  }
  return !outcome.cancelled && !outcome.failed;
}

namespace {

// Replaced whole: a copy stopped half-way keeps the earlier version's file. A distribution without one has none.
bool CopyVersionFile(const CopyStep& step) {
  if (Sys::GetFileAttributesW(step.source) == INVALID_FILE_ATTRIBUTES) return true;
  return RunHasManifest() ? CopyDistributionFile(step.source, step.destination, false, false)
                          : ReplaceWithCopy(step.source, step.destination);
}

bool CopyFolder(const CopyStep& step) {
  wchar_t source[kCopyPathChars];
  lstrcpynW(source, step.source, kCopyPathChars);
  TakeStoredSpelling(source);
  return CopyTree(source, step.destination, step.checkShared, step.wow64, L"*", MessageRule::Always);
}

// Runs the plan's steps in order; a step after a failure is left out. The shared folders come last: they start
// only when all before them went well, and each is made (with their parent first) whatever the one before did,
// judged as the install folder is, at this moment: they hold the shell extension every Explorer loads.
bool CopyAsPlanned(const CopyPlan& plan) {
  bool result = true;
  bool sharedStarted = false;
  for (int i = 0; i < plan.count; ++i) {
    const CopyStep& step = plan.steps[i];
    switch (step.kind) {
      case CopyStepKind::Folder:
        if (result) result = CopyFolder(step);
        break;
      case CopyStepKind::VersionFile:
        if (result) result = CopyVersionFile(step);
        break;
      case CopyStepKind::SharedFolder: {
        if (!sharedStarted && !result) return false;
        const bool made = (sharedStarted || LFCreateDirectory(plan.sharedParent, kLogKindParentFolder)) &&
                          LFCreateDirectory(step.destination, kLogKindParentFolder, FolderRole::Holds);
        sharedStarted = true;
        if (!made) result = false;
        if (result) result = CopyFolder(step);
        break;
      }
    }
    // Whatever the driver copy did: the wipe filter is installed when the driver folder holds it.
    wchar_t filterFile[kCopyPathChars];
    if (i == plan.driverStep && JoinPath(filterFile, step.source, L"MftWipeFilter.sys", false)) {
      CopyPhase().mftWipeFilterPresent = Sys::GetFileAttributesW(filterFile) != INVALID_FILE_ATTRIBUTES;
    }
  }
  // An install folder with no parent has no place for the shared folders.
  return result && plan.sharedParent[0] != L'\0';
}

}  // namespace

bool CopyAllFiles(HWND dialog, const CopyPhaseSteps& around) {
  RunInputs& app = Inputs();
  AttachCopyDialog(dialog);

  CopyPhase().distributionSize = GetDistributionSize(app.sourceFolder);
  if (CopyPhase().distributionSize == 0) {
    ShowMessage(CopyPhase().dialog, L"Error:: Get distributive total space",
                    MessageText(IDS_ERROR_COPYING, 1), kErrorBoxFlags);
    AttachCopyDialog(nullptr);
    return false;
  }
  if (around.beforeFiles) around.beforeFiles();

  wchar_t path[kCopyPathChars];
  if (JoinPath(path, app.destinationFolder, L"qsclient.dll", false)) LongPath::DeleteFileW(path);
  if (app.upgrade && !app.compactCopyDialog) NotifyRunningPrograms();

  CopyPlan plan;
  bool result = MakeCopyPlan(app.sourceFolder, app.destinationFolder, RunningPlatform(), &plan) && CopyAsPlanned(plan);

  // The steps below are not copies: they run whatever happened above, but a failure above stays a failure.
  if (around.afterFiles && !around.afterFiles()) result = false;
  if (around.uninstallProgram) {
    wchar_t command[kCopyPathChars];
    FormatToBufferF(command, kCopyPathChars, L"\"%s%s\" %s", app.destinationFolder, around.uninstallProgram,
                    L"uninstall");
    if (!RecordUninstallCommand(command)) result = false;
  }
  AttachCopyDialog(nullptr);
  return result;
}
