#include "UninstallRun.h"

#include <cwchar>

#include "log/records/FolderRemoval.h"
#include "log/records/LogRecords.h"
#include "platform/LogTrust.h"
#include "log/records/PathGuard.h"
#include "ProgressWindow.h"
#include "log/records/CommandRecords.h"
#include "log/records/UndoDispatch.h"
#include "log/records/RegistryRecords.h"
#include "log/records/ServiceRecords.h"
#include "UninstallCommandLine.h"
#include "UninstallMessages.h"
#include "log/ExitCode.h"
#include "log/EngineContext.h"
#include "platform/FileMoves.h"
#include "log/InstalledProgramsKey.h"
#include "log/LogFileWrite.h"
#include "log/RegistryLookups.h"
#include "log/RegistryRoots.h"
#include "log/RunningLogPlace.h"
#include "foundation/DiagnosticLog.h"
#include "foundation/FormatW.h"
#include "foundation/TextLayer.h"
#include "resources/resource.h"

namespace {

constexpr int kFailed = 0;
constexpr int kDone = 1;
constexpr int kCancelled = 4;

struct Run {
  HINSTANCE instance = nullptr;
  UninstallOptions options;
  LogContents log;
  UndoContext undo;
  ProgressWindow* progress = nullptr;
};

// A text of the string table; `slot` keeps two texts apart while both are in use.
const wchar_t* Text(HINSTANCE instance, UINT id, int slot) {
  static wchar_t slots[2][1024];
  if (Sys::LoadStringW(instance, id, slots[slot], 1024) <= 0) slots[slot][0] = L'\0';
  return slots[slot];
}

// Shows a message or asks a question under `rule`; where the rule hides it, the run takes `assumed`.
int Ask(const Run& run, MessageRule rule, int assumed, UINT textId, UINT flags) {
  if (!MessageShown(rule)) return assumed;
  WString text;
  FormatW(text, Text(run.instance, textId, 0), Text(run.instance, IDS_PRODUCT_NAME, 1));
  return UninstallMessages().Show(nullptr, text.c_str(), Text(run.instance, IDS_UNINSTALL_TITLE, 1), flags);
}

// Shows a refusal of the log, with its path and the product name, unless the run is silent.
void ShowLogError(const Run& run, UINT textId) {
  WString text;
  FormatW(text, Text(run.instance, textId, 0), run.options.logPath, Text(run.instance, IDS_PRODUCT_NAME, 1));
  Diag::Line(L"The log is refused: %s", text.c_str());
  if (!MessageShown(MessageRule::NotWhenSilent)) return;
  UninstallMessages().Show(nullptr, text.c_str(), Text(run.instance, IDS_UNINSTALL_TITLE, 1), kErrorBoxFlags);
}

// "SOFTWARE\...\Uninstall\<product>" under HKEY_LOCAL_MACHINE: the entry through which the product is removed.
WString EntryKey(const Run& run) { return InstalledProgramsEntryKey(Text(run.instance, IDS_PRODUCT_NAME, 0)); }

// The entry's own record is not undone with the rest: the entry goes last, and only when everything else went.
bool IsEntryRecord(const LogRecord& record, const WString& entryKey) {
  return KindOf(record) == kLogKindRegistryKey && record.value == GetRootIndex(HKEY_LOCAL_MACHINE) &&
         lstrcmpiW(record.text, entryKey.c_str()) == 0;
}

void UndoAll(void* context) {
  Run& run = *static_cast<Run*>(context);
  const WString entryKey = EntryKey(run);
  PrepareUndo(run.log.records, run.undo);
  for (size_t index : UndoOrder(run.log.records)) {
    const LogRecord& record = run.log.records[index];
    // The commands that run first have run already, before anything was undone.
    if (!IsUndoRecord(record) || IsEntryRecord(record, entryKey) || KindOf(record) == kLogKindFirstCommand) continue;
    UndoRecord(record, run.undo);
    if (run.progress) run.progress->Step();
  }
  RemoveEmptyContainers(run.undo, ReportUndo);
}

int CountUndoRecords(const LogContents& log) {
  int count = 0;
  for (const LogRecord& record : log.records)
    if (IsUndoRecord(record)) ++count;
  return count;
}

// Where the installation put its files: the folder of its log, except while an installation runs, when the log
// is kept in the setup's own folder and the first folder record of that run names the install folder. False when
// unknown.
bool InstallFolderOf(const Run& run, wchar_t (&folder)[MAX_PATH]) {
  if (IsRunningLog(run.options.logPath)) {
    // The run being rolled back made its install folder (when it had to) just before its installation record,
    // the last one in the log: the folder record nearest before that one, not the first of the log, which may be
    // a stale run's. Without one, the first folder record after it.
    const std::vector<LogRecord>& records = run.log.records;
    size_t mark = 0;
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].kind == kLogKindPreviousVersion) mark = i;
    for (size_t i = mark; i-- > 0 && records[i].kind != kLogKindPreviousVersion;)
      if (records[i].kind == kLogKindFolderCreated) return NormalizeLoggedPath(records[i].text, folder);
    for (size_t i = mark; i < records.size(); ++i)
      if (records[i].kind == kLogKindFolderCreated) return NormalizeLoggedPath(records[i].text, folder);
    return false;
  }
  lstrcpynW(folder, run.options.logPath, MAX_PATH);
  wchar_t* lastSeparator = wcsrchr(folder, L'\\');
  if (!lastSeparator) return false;
  *lastSeparator = L'\0';
  return true;
}

// The uninstaller deletes itself at the restart only where the installation put it: in the Windows folder, which
// the installed-programs entry names, or in a folder the log names. A copy run from elsewhere (a distribution,
// a build) is not the installation's to delete.
bool BelongsToInstallation(const Run& run) {
  wchar_t windows[MAX_PATH];
  const UINT length = Sys::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length > 0 && length < MAX_PATH && IsInsideFolder(run.undo.selfPath, windows) &&
      !wcschr(run.undo.selfPath + length + 1, L'\\')) {
    return true;
  }
  for (const LogRecord& record : run.log.records) {
    const DWORD kind = KindOf(record);
    if (kind != kLogKindFolderCreated && kind != kLogKindGroupFolder && kind != kLogKindProgramGroup) continue;
    wchar_t folder[MAX_PATH];
    if (NormalizeLoggedPath(record.text, folder) && IsInsideFolder(run.undo.selfPath, folder)) return true;
  }
  return false;
}

// Everything the log named is undone: the entry through which the product is removed goes, then the log. Until
// then both stay, so that what could not be undone can be removed again.
void Finish(Run& run) {
  const WString entryKey = EntryKey(run);
  const bool entryRemoved = RemoveInstalledProgramsEntry(Text(run.instance, IDS_PRODUCT_NAME, 0)) ||
                            !KeyExists(HKEY_LOCAL_MACHINE, entryKey.c_str());
  for (const LogRecord& record : run.log.records)
    if (IsEntryRecord(record, entryKey)) ReportUndo(record, entryRemoved);
  if (!entryRemoved) {
    ++run.undo.failures;
    return;
  }
  if (!Sys::DeleteFileW(run.options.logPath) && Sys::GetFileAttributesW(run.options.logPath) != INVALID_FILE_ATTRIBUTES) {
    Diag::Failure(L"deleting the log", run.options.logPath, GetLastError());
    ++run.undo.failures;
    return;
  }
  // What a log write stopped midway left beside the log (a setup killed while it wrote) goes with the log.
  wchar_t temporary[MAX_PATH];
  if (LogTemporaryPath(run.options.logPath, temporary) && Sys::GetFileAttributesW(temporary) != INVALID_FILE_ATTRIBUTES)
    Sys::DeleteFileW(temporary);
  if (!RemoveFoldersLeftForTheLog(run.undo)) ++run.undo.failures;
  // Also where the log had moved to the install folder: a setup killed after that left its stage there.
  RemoveRunningLogFolderIfEmpty();
  if (!run.undo.selfScheduled && BelongsToInstallation(run))
    run.undo.selfScheduled = MoveFileWithFallback(run.undo.selfPath, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

namespace {

int RunUninstallerSteps(Run& run, const wchar_t* arguments);

RunInputs& UninstallInputs() {
  static RunInputs inputs;
  return inputs;
}

RunInputs* BoundInputs() { return &UninstallInputs(); }

// The Windows version and family, and the uninstaller's own folder as the source folder.
void FillOsInputs(RunInputs& inputs) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  inputs.osMajorVersion = info.dwMajorVersion;
  inputs.isNT = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
  wchar_t path[kPathChars] = {};
  Sys::GetModuleFileNameW(nullptr, path, kPathChars);
  wchar_t* lastSlash = nullptr;
  for (wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/') lastSlash = p;
  if (lastSlash) lastSlash[1] = L'\0';
  lstrcpynW(inputs.sourceFolder, path, kPathChars);
}

// The engine's file and registry steps run on the uninstaller's own settings, state and messages.
void BindEngine(HINSTANCE instance, const UninstallOptions& options) {
  static RunShared shared;
  RunInputs& inputs = UninstallInputs();
  inputs = RunInputs{};
  FillOsInputs(inputs);
  inputs.silent = options.silent;
  lstrcpynW(inputs.uninstallLogPath, options.logPath, kPathChars);
  shared = RunShared{};
  shared.languageInstance = instance;
  shared.quietOperations = true;  // the registry calls never ask: what cannot be undone is counted
  EngineContext& context = Engine();
  context.inputs = BoundInputs;
  context.shared = &shared;
  context.messages = &UninstallMessages();
  context.progressDisplay = &UninstallProgressDisplay();
}

// Writes how the run ended into the diagnostic log, whichever way it ended.
int Reported(int exitCode, bool zeroSuccess) {
  ReportExitCode(L"Uninstaller", exitCode, zeroSuccess);
  return exitCode;
}

}  // namespace

int RunUninstaller(HINSTANCE instance, const wchar_t* arguments) {
  Run run;
  run.instance = instance;
  const int exitCode = RunUninstallerSteps(run, arguments);
  Diag::Stop();
  return exitCode;
}

namespace {

int RunUninstallerSteps(Run& run, const wchar_t* arguments) {
  const HINSTANCE instance = run.instance;
  const bool parsed = ParseUninstallCommandLine(arguments, &run.options);
  // A rollback goes on in the log of the setup that started it; -L names another file.
  DWORD logError = 0;
  const bool logNamed = parsed && run.options.diagnosticLogPath[0];
  if (!logNamed || !Diag::StartAt(run.options.diagnosticLogPath, run.options.rollback, &logError))
    Diag::Start(parsed && run.options.rollback);
  if (logNamed && logError) Diag::Failure(L"writing the diagnostic log to", run.options.diagnosticLogPath, logError);
  wchar_t module[MAX_PATH] = {};
  Sys::GetModuleFileNameW(nullptr, module, MAX_PATH);
  Diag::Line(L"Uninstaller started: %s", module);
  Diag::Line(L"Command line: %s", arguments && *arguments ? arguments : L"(none)");
  if (!parsed) {
    // The run is not bound yet: its rule is judged on the switches read so far.
    if (RuleShows(MessageRule::NotWhenSilent, run.options.silent, false)) {
      UninstallMessages().Show(nullptr, Text(instance, IDS_USAGE, 0), Text(instance, IDS_UNINSTALL_TITLE, 1),
                               kErrorBoxFlags);
    }
    return Reported(ShapeExitCode(kFailed, 0, run.options.zeroSuccess), run.options.zeroSuccess);
  }

  // A folder that is the current folder of a process cannot be removed: this one leaves whatever folder it was
  // started in for the system folder, after fixing a relative log path to where it pointed.
  wchar_t fullLogPath[MAX_PATH];
  const DWORD fullLength = GetFullPathNameW(run.options.logPath, MAX_PATH, fullLogPath, nullptr);
  if (fullLength > 0 && fullLength < MAX_PATH) lstrcpynW(run.options.logPath, fullLogPath, MAX_PATH);
  wchar_t systemFolder[MAX_PATH];
  const UINT systemLength = Sys::GetSystemDirectoryW(systemFolder, MAX_PATH);
  if (systemLength > 0 && systemLength < MAX_PATH) SetCurrentDirectoryW(systemFolder);

  BindEngine(instance, run.options);
  Sys::GetModuleFileNameW(nullptr, run.undo.selfPath, MAX_PATH);
  LongPathForm(run.options.logPath, run.undo.logPath);

  // The log is held open from here on: it cannot be swapped or changed between its check and its reading.
  UniqueHandle heldLog = HoldLogFile(run.options.logPath);
  const LogReading reading =
      ReadLogContents(run.options.logPath, MessageShown(MessageRule::NotWhenSilent),
                      Text(instance, IDS_PRODUCT_NAME, 1), &run.log);
  if (reading == LogReading::CannotOpen || !heldLog) {
    Diag::Failure(L"opening the log", run.options.logPath, GetLastError());
    return Reported(ShapeExitCode(kFailed, 0, run.options.zeroSuccess), run.options.zeroSuccess);
  }
  if (!IsLogProtected(heldLog.Get()) || !IsLogFolderProtected(run.options.logPath)) {
    ShowLogError(run, IDS_LOG_NOT_PROTECTED);
    return Reported(ShapeExitCode(kFailed, 0, run.options.zeroSuccess), run.options.zeroSuccess);
  }
  if (reading != LogReading::Read) {
    ShowLogError(run, reading == LogReading::Damaged ? IDS_LOG_DAMAGED : IDS_LOG_NOT_INSTALLATION);
    return Reported(ShapeExitCode(kFailed, 0, run.options.zeroSuccess), run.options.zeroSuccess);
  }
  heldLog.Reset();  // what the log says is in memory now; the log itself is deleted at the end
  const bool zeroSuccess = run.options.zeroSuccess || run.log.zeroSuccess;

  // What the log may touch is fixed before anything is undone.
  wchar_t installFolder[MAX_PATH];
  if (!PreparePathGuard(InstallFolderOf(run, installFolder) ? installFolder : nullptr)) {
    ShowLogError(run, IDS_CANNOT_PREPARE);
    return Reported(ShapeExitCode(kFailed, 0, zeroSuccess), zeroSuccess);
  }

  // Only the setup starts a rollback, of an installation that did not finish: it asks nothing.
  const bool rollback = run.options.rollback;
  if (!rollback && Ask(run, MessageRule::NotWhenSilent, IDYES, IDS_CONFIRM_REMOVAL, kQuestionBoxFlags) != IDYES)
    return Reported(ShapeExitCode(kCancelled, 0, zeroSuccess), zeroSuccess);

  // The volume-encryption manager is asked first: while it refuses, nothing is undone.
  if (RunFirstCommands(run.log.records, run.undo) == FirstCommandsVerdict::Refused) {
    Ask(run, MessageRule::NotWhenSilent, IDOK, IDS_REMOVAL_REFUSED, kErrorBoxFlags);
    return Reported(ShapeExitCode(kFailed, 0, zeroSuccess), zeroSuccess);
  }

  ProgressWindow progress;
  if (!run.options.silent) {
    WString text;
    FormatW(text, Text(instance, rollback ? IDS_ROLLING_BACK : IDS_REMOVING, 0), Text(instance, IDS_PRODUCT_NAME, 1));
    if (progress.Show(instance, Text(instance, IDS_UNINSTALL_TITLE, 1), text.c_str(), CountUndoRecords(run.log)))
      run.progress = &progress;
  }
  Diag::Line(L"%s: %d records to undo", rollback ? L"Rollback" : L"Removal", CountUndoRecords(run.log));
  progress.RunWork(UndoAll, &run);
  if (run.undo.failures == 0) Finish(run);
  Diag::Line(L"Records not undone: %d; restart required: %s", run.undo.failures,
             run.undo.rebootRequired ? L"yes" : L"no");

  const int result = run.undo.failures == 0 ? kDone : kFailed;
  const int code = ShapeExitCode(result, run.undo.rebootRequired ? 1 : 0, zeroSuccess);
  if (!rollback) {
    const UINT message = result == kFailed            ? IDS_FINISHED_WITH_ERRORS
                         : run.undo.rebootRequired ? IDS_FINISHED_RESTART
                                                   : IDS_FINISHED;
    Ask(run, MessageRule::NotWhenSilent, IDOK, message,
        MB_OK | (result == kFailed ? MB_ICONEXCLAMATION : MB_ICONINFORMATION) | MB_TOPMOST);
  }
  return Reported(code, zeroSuccess);
}

}  // namespace
