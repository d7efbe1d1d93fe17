#include "CopyEngine.h"

#include "EngineContext.h"
#include "../components/UtilityCatalogue.h"
#include "../components/WipeActions.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../system/Wow64.h"
#include "EngineMessages.h"
#include "CopyFilter.h"
#include "DistributionCheck.h"
#include "DistributionManifest.h"
#include "CopyProgress.h"
#include "FileCopy.h"
#include "FileReplacement.h"
#include "Folders.h"
#include "LongPath.h"
#include "SharedFiles.h"
#include "SourceCheck.h"
#include "UninstallLog.h"

namespace {

constexpr wchar_t kWipeUtilities[] = L"Wipe utilities";
constexpr wchar_t kVersionFile[] = L"qslock8.ver";
constexpr wchar_t kMainProgram[] = L"Quellsafe.exe";
constexpr wchar_t kWin9xMainProgram[] = L"QS8_W95.exe";

// folder + name (+ a backslash), refused when it would not fit.
bool JoinPath(wchar_t* out, const wchar_t* folder, const wchar_t* name, bool addBackslash) {
  const int folderLength = lstrlenW(folder);
  const int nameLength = lstrlenW(name);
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
  ShowMessage(g_copy.dialog, FormatMessageText(IDS_COPY_DATA_FAILED, path.c_str(), L"The path is too long."),
                  MessageText(IDS_ERROR_COPYING, 1), kErrorBoxFlags);
}

const EmbeddedUtility* WipeUtility() {
  const int index = FindUtility(kWipeUtilities);
  return index == kUtilityNotFound ? nullptr : &UtilityTable()[index];
}

// System folder with a trailing backslash, and `sub` + backslash after it when given.
bool SystemFolder(wchar_t* out, const wchar_t* sub) {
  const UINT length = Sys::GetSystemDirectoryW(out, MAX_PATH);
  if (length == 0 || length + 2 >= MAX_PATH) return false;
  out[length] = L'\\';
  out[length + 1] = L'\0';
  return !sub || JoinPath(out, WString(out).c_str(), sub, true);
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
  static const char* const kClasses[] = {"QSResidentClass", "Quellsafe Control Panel", "QSWipeTMWndClass",
                                         "QSArchWndClass"};
  for (const char* windowClass : kClasses) {
    HWND window = FindWindowA(windowClass, nullptr);
    if (window) SendMessageA(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("UnInstall"));
  }
}

struct DriverPlan {
  const wchar_t* sourceFolder = nullptr;  // nullptr: no driver folder for this system
  bool intoDriversFolder = false;
  bool wow64 = false;
};

DriverPlan DriverPlanFor(const RunInputs& app, DWORD processor) {
  if (!app.isNT) return {L"Drivers95", false, false};
  if (app.osMajorVersion <= 4) return {L"Drivers", true, false};
  switch (processor) {
    case kProcessorIntel386:
    case kProcessorIntel486:
    case kProcessorIntelPentium:
      return {L"Drivers2000", true, false};
    case kProcessorAmd64:
      return {L"DriversXP_amd64", true, true};
    case kProcessorItanium:
      return {L"DriversXP_ia64", true, true};
    default:
      return {};
  }
}

const wchar_t* ProgramFolder64(DWORD processor) {
  if (processor == kProcessorAmd64) return L"Program files XP_amd64";
  if (processor == kProcessorItanium) return L"Program files XP_ia64";
  return nullptr;
}

const wchar_t* SystemFolder64(DWORD processor) {
  if (processor == kProcessorAmd64) return L"SystemXP_amd64";
  if (processor == kProcessorItanium) return L"SystemXP_ia64";
  return nullptr;
}

// Source root + folder name + backslash.
bool SourceFolder(wchar_t* out, const wchar_t* name) { return JoinPath(out, Inputs().sourceFolder, name, true); }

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

bool CopyFolderInto(const wchar_t* folderName, const wchar_t* destination, bool checkShared, bool wow64) {
  wchar_t source[kCopyPathChars];
  if (!SourceFolder(source, folderName)) return false;
  TakeStoredSpelling(source);
  return CopyTree(source, destination, checkShared, wow64, L"*", MessageRule::Always);
}

}  // namespace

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
            ShowMessage(g_copy.dialog, destination,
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
  g_copy.bytesDoneFile = 0;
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
    ShowMessage(g_copy.dialog, source, MessageText(IDS_SOURCE_MISSING, 1),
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
        ShowMessage(g_copy.dialog, FormatMessageText(IDS_COPY_AFTER_REBOOT, destination),
                        MessageText(IDS_WARNING, 1),
                        MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
      }
      Shared().rebootRequired = 1;
    }
  } else if (outcome.cancelled) {
    Diag::Line(L"File %s: cancelled after %I64u of %I64u bytes", destination, g_copy.bytesDoneFile,
               g_copy.currentFileSize);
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

bool CopySharedFolder(const wchar_t* installFolder, const wchar_t* sourceRoot) {
  // The shared folders sit beside the install folder: ...\Tarvel\Quellsafe\ -> ...\Tarvel\Shared\ and Shared64\.
  wchar_t parent[kCopyPathChars];
  if (lstrlenW(installFolder) >= kCopyPathChars) return false;
  lstrcpyW(parent, installFolder);
  int end = lstrlenW(parent);
  while (end > 0 && parent[end - 1] == L'\\') --end;
  while (end > 0 && parent[end - 1] != L'\\') --end;
  if (end == 0) return false;
  parent[end] = L'\0';  // keeps the backslash before the last component

  wchar_t source32[kCopyPathChars], destination32[kCopyPathChars];
  wchar_t parentFolder[kCopyPathChars];
  if (!JoinPath(source32, sourceRoot, L"Shared\\i386\\", false) ||
      !JoinPath(destination32, parent, L"Shared\\", false)) {
    return false;
  }
  lstrcpyW(parentFolder, parent);
  if (end > 1) parentFolder[end - 1] = L'\0';
  // The shared folders hold the shell extension every Explorer loads: judged as the install folder is, at this moment.
  bool result = LFCreateDirectory(parentFolder, kLogKindParentFolder) &&
                LFCreateDirectory(destination32, kLogKindParentFolder, FolderRole::Holds);
  if (result) result = CopyTree(source32, destination32, true, false, L"*", MessageRule::Always);

  const DWORD processor = GetNativeProcessorType();
  const wchar_t* folder64 = processor == kProcessorAmd64     ? L"Shared\\amd64\\"
                            : processor == kProcessorItanium ? L"Shared\\ia64\\"
                                                             : nullptr;
  if (folder64) {
    wchar_t source64[kCopyPathChars], destination64[kCopyPathChars];
    if (!JoinPath(source64, sourceRoot, folder64, false) || !JoinPath(destination64, parent, L"Shared64\\", false)) {
      return false;
    }
    if (!LFCreateDirectory(destination64, kLogKindParentFolder, FolderRole::Holds)) result = false;
    if (result) result = CopyTree(source64, destination64, true, true, L"*", MessageRule::Always);
  }
  return result;
}

bool CopyAllFiles(HWND dialog) {
  RunInputs& app = Inputs();
  AttachCopyDialog(dialog);

  g_copy.distributionSize = GetDistributionSize(app.sourceFolder);
  if (g_copy.distributionSize == 0) {
    ShowMessage(g_copy.dialog, L"Error:: Get distributive total space",
                    MessageText(IDS_ERROR_COPYING, 1), kErrorBoxFlags);
    AttachCopyDialog(nullptr);
    return false;
  }
  const EmbeddedUtility* wipe = WipeUtility();
  const bool wipeSeparatelyInstalled = wipe && wipe->wasSeparatelyInstalled;
  if (!wipeSeparatelyInstalled) PrepareWipeUtilityCopy();

  wchar_t path[kCopyPathChars];
  if (JoinPath(path, app.destinationFolder, L"qsclient.dll", false)) LongPath::DeleteFileW(path);
  if (app.upgrade && !app.compactCopyDialog) NotifyRunningPrograms();

  const DWORD processor = GetNativeProcessorType();
  bool result = true;
  wchar_t systemFolder[kCopyPathChars];
  result = SystemFolder(systemFolder, nullptr) && CopyFolderInto(L"SYSTEM", systemFolder, true, false);
  if (result && SystemFolder64(processor)) result = CopyFolderInto(SystemFolder64(processor), systemFolder, true, true);

  const DriverPlan drivers = DriverPlanFor(app, processor);
  if (drivers.sourceFolder) {
    wchar_t driverDestination[kCopyPathChars];
    if (result) {
      result = SystemFolder(driverDestination, drivers.intoDriversFolder ? L"drivers" : nullptr) &&
               CopyFolderInto(drivers.sourceFolder, driverDestination, true, drivers.wow64);
    }
    wchar_t filterFile[kCopyPathChars];
    wchar_t driverSource[kCopyPathChars];
    if (SourceFolder(driverSource, drivers.sourceFolder) && JoinPath(filterFile, driverSource, L"MftWipeFilter.sys", false)) {
      g_copy.mftWipeFilterPresent = Sys::GetFileAttributesW(filterFile) != INVALID_FILE_ATTRIBUTES;
    }
  }

  if (result) result = CopyFolderInto(L"Program files", app.destinationFolder, false, false);
  if (result && app.isNT && app.osMajorVersion >= 5) {
    result = CopyFolderInto(L"Program files XP", app.destinationFolder, false, false);
  }
  if (result && ProgramFolder64(processor)) {
    result = CopyFolderInto(ProgramFolder64(processor), app.destinationFolder, false, false);
  }

  wchar_t versionSource[kCopyPathChars];
  if (result && JoinPath(versionSource, app.sourceFolder, kVersionFile, false) &&
      Sys::GetFileAttributesW(versionSource) != INVALID_FILE_ATTRIBUTES) {
    // Replaced whole: a copy stopped half-way keeps the earlier version's file.
    result = JoinPath(path, app.destinationFolder, kVersionFile, false) &&
             (RunHasManifest() ? CopyDistributionFile(versionSource, path, false, false)
                               : ReplaceWithCopy(versionSource, path));
  }
  if (result) result = CopySharedFolder(app.destinationFolder, app.sourceFolder);

  // The steps below are not copies: they run whatever happened above, but a failure above stays a failure.
  if (!wipeSeparatelyInstalled && !FinishWipeUtilityCopy()) result = false;
  if (wipe && wipe->isChecked) {
    wchar_t command[kCopyPathChars];
    FormatToBufferF(command, kCopyPathChars, L"\"%s%s\" %s", app.destinationFolder, L"QSWipeTM.exe", L"uninstall");
    if (!LogAddRecord(kLogKindUninstallCommand, command, 0, true)) result = false;
  }
  AttachCopyDialog(nullptr);
  return result;
}

namespace {

bool AddStep(CopyTreeStep (&steps)[kMaxCopyTreeSteps], int* count, const wchar_t* sourceName,
             const wchar_t* destination, bool wow64) {
  if (*count >= kMaxCopyTreeSteps || lstrlenW(destination) >= kCopyPathChars) return false;
  CopyTreeStep& step = steps[(*count)++];
  step.wow64 = wow64;
  lstrcpyW(step.destination, destination);
  return JoinPath(step.source, Inputs().sourceFolder, sourceName, false);
}

}  // namespace

int ListCopyTrees(const wchar_t* installFolder, CopyTreeStep (&steps)[kMaxCopyTreeSteps]) {
  const RunInputs& app = Inputs();
  const DWORD processor = GetNativeProcessorType();
  int count = 0;
  wchar_t folder[kCopyPathChars];
  if (!SystemFolder(folder, nullptr) || !AddStep(steps, &count, L"SYSTEM\\", folder, false)) return -1;
  if (const wchar_t* system64 = SystemFolder64(processor)) {
    wchar_t name[kCopyPathChars];
    if (!JoinPath(name, system64, L"", true) || !AddStep(steps, &count, name, folder, true)) return -1;
  }
  const DriverPlan drivers = DriverPlanFor(app, processor);
  if (drivers.sourceFolder) {
    wchar_t name[kCopyPathChars];
    if (!SystemFolder(folder, drivers.intoDriversFolder ? L"drivers" : nullptr) ||
        !JoinPath(name, drivers.sourceFolder, L"", true) || !AddStep(steps, &count, name, folder, drivers.wow64))
      return -1;
  }
  if (!AddStep(steps, &count, L"Program files\\", installFolder, false)) return -1;
  if (app.isNT && app.osMajorVersion >= 5 && !AddStep(steps, &count, L"Program files XP\\", installFolder, false))
    return -1;
  if (const wchar_t* program64 = ProgramFolder64(processor)) {
    wchar_t name[kCopyPathChars];
    if (!JoinPath(name, program64, L"", true) || !AddStep(steps, &count, name, installFolder, false)) return -1;
  }
  wchar_t translations[kCopyPathChars];
  if (!JoinPath(translations, installFolder, L"Translation\\", false) ||
      !AddStep(steps, &count, L"Translation\\", translations, false))
    return -1;
  // The shared folders beside the install folder: ...\Tarvel\Quellsafe\ -> ...\Tarvel\Shared\ and Shared64\.
  wchar_t parent[kCopyPathChars];
  lstrcpyW(parent, installFolder);
  int end = lstrlenW(parent);
  while (end > 0 && parent[end - 1] == L'\\') --end;
  while (end > 0 && parent[end - 1] != L'\\') --end;
  if (end == 0) return count;
  parent[end] = L'\0';
  if (!JoinPath(folder, parent, L"Shared\\", false) || !AddStep(steps, &count, L"Shared\\i386\\", folder, false))
    return -1;
  const wchar_t* shared64 = processor == kProcessorAmd64     ? L"Shared\\amd64\\"
                            : processor == kProcessorItanium ? L"Shared\\ia64\\"
                                                             : nullptr;
  if (shared64 && (!JoinPath(folder, parent, L"Shared64\\", false) || !AddStep(steps, &count, shared64, folder, true)))
    return -1;
  return count;
}
