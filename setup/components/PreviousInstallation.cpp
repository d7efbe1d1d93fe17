#include "PreviousInstallation.h"

#include "../log/EngineMessages.h"
#include "../log/RegistryLookups.h"
#include "../log/UIFileV2.h"
#include "../log/UninstallLog.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../localization/LocalizedRun.h"
#include "../platform/LogTrust.h"

namespace {

constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr wchar_t kFamilyEntryName[] = L"Quellsafe";
// A value longer than this is not one this setup wrote.
constexpr DWORD kUninstallStringBytes = 520;
constexpr int kVersionLineChars = 100;

// Far more records than an installation writes: the uninstaller refuses a log with more.
constexpr int kMaxEarlierLogRecords = 100000;

bool CountRecord(const LogRecord&, void* context) { return ++*static_cast<int*>(context) <= kMaxEarlierLogRecords; }

// Read as the uninstaller reads a log before it undoes it: every line a record, none cut, not too many. Nothing is
// shown: the caller reports a damaged log once.
bool EarlierLogReadable(const wchar_t* logPath) {
  UIFile_V2 log(logPath, false, true);
  if (log.Failed()) return false;
  log.CollectReadProblems();
  int records = 0;
  return log.ForEachRecord(CountRecord, &records) && !log.ReadProblems().Any() && records <= kMaxEarlierLogRecords;
}

// The "UninstallString" of the named entry: REG_SZ of at most 520 bytes, else absent.
bool ReadUninstallCommand(const wchar_t* entryName, wchar_t (&command)[MAX_PATH]) {
  wchar_t key[MAX_PATH];
  if (!FormatFits(key, MAX_PATH, L"%s%s", kUninstallKey, entryName)) return false;
  BYTE value[kUninstallStringBytes + sizeof(wchar_t)] = {};
  DWORD size = kUninstallStringBytes;
  DWORD type = 0;
  if (!ReadValue(HKEY_LOCAL_MACHINE, key, L"UninstallString", &type, value, &size) || type != REG_SZ) return false;
  // The value need not end with a terminator: the spare characters of the buffer give it one.
  lstrcpynW(command, reinterpret_cast<const wchar_t*>(value), MAX_PATH);
  return true;
}

// The first `length` characters of text equal those of prefix, without regard to case.
bool StartsWithIgnoringCase(const wchar_t* text, const wchar_t* prefix, int length) {
  if (lstrlenW(text) < length || length >= MAX_PATH) return false;
  wchar_t head[MAX_PATH], wanted[MAX_PATH];
  lstrcpynW(head, text, length + 1);
  lstrcpynW(wanted, prefix, length + 1);
  return lstrcmpiW(head, wanted) == 0;
}

// The product families whose setups share this one's uninstall entry name.
bool IsFamilyProduct(const wchar_t* productName) {
  static const wchar_t* const kPrefixes[] = {L"PXK",       L"QSWipe",     L"Pagecloak",         L"Quellsafe",
                                             L"Tarvel ",   L"QSArchive",  L"Link Guard",        L"Volume Encryption",
                                             L"Tarvel Central Manager"};
  for (const wchar_t* prefix : kPrefixes) {
    // "Tarvel Central Manager" counts by its first 12 characters only.
    const int length = prefix == kPrefixes[8] ? 12 : lstrlenW(prefix);
    if (StartsWithIgnoringCase(productName, prefix, length)) return true;
  }
  return false;
}

bool IsFile(const wchar_t* path) {
  const DWORD attributes = Sys::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const wchar_t* FileNamePart(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* c = path; *c; ++c)
    if (*c == L'\\') name = c + 1;
  return name;
}

// Empty texts are equal; one empty text differs from any other; otherwise exact comparison.
bool SameVersionLine(const wchar_t* earlier, const wchar_t* current) { return lstrcmpW(earlier, current) == 0; }

// The earlier installation's log and folder become this run's; its group is kept when the version is the same.
void TakeOverInstallation(LocalizedRun& app, EarlierInstallation& found, const wchar_t* logPath) {
  SetLogPath(logPath);
  app.destinationFolder[FileNamePart(app.destinationFolder) - app.destinationFolder] = L'\0';

  wchar_t current[kVersionLineChars + 1];
  FormatToBufferF(current, kVersionLineChars + 1, L"%s %s", app.productName, kProductVersion);
  wchar_t earlier[kVersionLineChars + 1] = {};
  // The most recent version mark: a log that went through several versions names each of them in turn.
  LogReadPreviousVersion(logPath, earlier, kVersionLineChars + 1);
  found.versionChanged = !SameVersionLine(earlier, current);
  if (found.versionChanged) return;

  wchar_t group[MAX_PATH] = {};
  if (!LogReadProgramGroup(logPath, group, MAX_PATH)) return;
  const int programsChars = lstrlenW(app.programsFolder);
  if (programsChars == 0 || lstrlenW(group) <= programsChars) return;
  if (!StartsWithIgnoringCase(group, app.programsFolder, programsChars)) return;
  lstrcpynW(app.programGroupName, group + programsChars, kPathChars);
}

}  // namespace

bool UninstallCommandLogPath(const wchar_t* command, wchar_t (&logPath)[MAX_PATH]) {
  wchar_t text[MAX_PATH];
  lstrcpynW(text, command, MAX_PATH);
  // Trailing one-letter switches: " -X" at the very end, as many as there are.
  for (int length = lstrlenW(text); length >= 3 && text[length - 3] == L' ' && text[length - 2] == L'-';
       length = lstrlenW(text)) {
    text[length - 3] = L'\0';
  }
  if (!text[0]) return false;
  const wchar_t* closingQuote = text + 1;
  while (*closingQuote && *closingQuote != L'"') ++closingQuote;
  if (!*closingQuote || closingQuote[1] != L' ') return false;
  lstrcpynW(logPath, closingQuote + 2, MAX_PATH);
  return true;
}

void DetectPreviousInstallation(LocalizedRun& app, EarlierInstallation& found) {
  app.upgrade = false;
  found = EarlierInstallation();

  wchar_t command[MAX_PATH];
  if (!IsFamilyProduct(app.productName) && ReadUninstallCommand(kFamilyEntryName, command)) {
    ShowMessage(nullptr,
                L"The Tarvel Quellsafe software has been detected.\n"
                L"Please uninstall it first and start the setup application again.\n",
                app.setupTitle, kErrorBoxFlags);
    found.abortSetup = true;
    return;
  }

  if (!ReadUninstallCommand(app.productName, command)) return;
  found.installedByOtherSetup = true;
  wchar_t logPath[MAX_PATH];
  if (!UninstallCommandLogPath(command, logPath)) return;
  lstrcpynW(app.destinationFolder, logPath, kPathChars);
  // This setup names its log by its full path: a bare name is not one of its logs, and would leave the upgrade
  // without a folder.
  const wchar_t* name = FileNamePart(logPath);
  if (name == logPath || lstrcmpiW(name, kUninstallLogName) != 0) return;
  if (!IsFile(logPath)) {
    found.installedByOtherSetup = false;
    lstrcpynW(found.missingLog, logPath, MAX_PATH);
    return;
  }
  // The log tells the elevated uninstaller what to remove and run: one that a user could have written is not read
  // nor continued (held open, it cannot change between the check and the reading).
  const UniqueHandle heldLog = HoldLogFile(logPath);
  if (!heldLog || !IsLogProtected(heldLog.Get()) || !IsLogFolderProtected(logPath)) {
    Diag::Line(L"Earlier uninstall log %s is not continued: %s; this run starts a log of its own", logPath,
               heldLog ? L"it is not owned by an administrator, or others can change, delete or replace it"
                       : L"it cannot be opened");
    found.installedByOtherSetup = false;
    return;
  }
  if (!EarlierLogReadable(logPath)) {
    // Read with its messages before the run knows it is silent, and continued, it would stop an unattended run on
    // a box and then leave an installation its uninstaller refuses to remove.
    Diag::Line(L"FAILED: earlier uninstall log %s is damaged (a line that is no record, or one cut short)", logPath);
    lstrcpynW(found.damagedLog, logPath, MAX_PATH);
    found.installedByOtherSetup = false;
    found.earlierLogDamaged = true;
    return;
  }
  TakeOverInstallation(app, found, logPath);
  found.installedByOtherSetup = false;
  app.upgrade = true;
}

void ShowPreviousInstallationNotice(const EarlierInstallation& found) {
  if (!found.missingLog[0] || !MessageShown(MessageRule::NotWhenSilent)) return;
  const LocalizedRun& app = Localized();
  ShowMessage(Shared().wizardOwner,
              FormatMessageText(IDS_UPGRADE_IMPOSSIBLE, app.productName, found.missingLog, app.productName),
              app.setupTitle, MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}
