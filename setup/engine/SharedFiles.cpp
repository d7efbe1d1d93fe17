#include "SharedFiles.h"

#include "log/EngineContext.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FileTimeText.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../platform/Wow64.h"
#include "log/EngineMessages.h"
#include "CopyProgress.h"
#include "FileVersion.h"
#include "platform/SharedCount.h"
#include "log/UninstallLog.h"
#include "log/records/FileRecords.h"

ComparisonRecord& CurrentComparison() {
  static ComparisonRecord comparison;
  return comparison;
}

SharedFileChoices& SharedChoices() {
  static SharedFileChoices choices;
  return choices;
}

namespace {

constexpr wchar_t kUndefinedText[] = L"Undefined";

int AskRecommended(HWND) { return ConflictAnswer(RecommendedConflictChoice()); }
// Who answers the version question: the conflict dialog once the setup's windows bind it, tests in its place.
VersionConflictAsker& Asker() {
  static VersionConflictAsker asker = AskRecommended;
  return asker;
}

void DecimalSeparator(wchar_t* out, int capacity) {
  out[0] = L'\0';
  if (!Sys::IsNarrowPlatform()) {
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, out, capacity)) lstrcpynW(out, L".", capacity);
    return;
  }
  // On a narrow platform the separator is fetched through the ANSI call and converted; if either
  // step fails, a point is used.
  char narrow[8];
  if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, narrow, sizeof narrow) ||
      !MultiByteToWideChar(CP_ACP, 0, narrow, -1, out, capacity)) {
    lstrcpynW(out, L".", capacity);
  }
}

bool FileExists(const wchar_t* path, bool wow64) {
  WowRedirectionGuard redirection(wow64);
  return Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Version, date and size of one file for the question; false when the file cannot be read.
bool Describe(const wchar_t* path, bool wow64, FileDescription* description) {
  *description = FileDescription{};
  lstrcpynW(description->path, path, MAX_PATH);
  WIN32_FILE_ATTRIBUTE_DATA data;
  BOOL found;
  {
    // Only the file calls see the native folders; the message below must load its libraries normally.
    WowRedirectionGuard redirection(wow64);
    DWORD capacity = kComparisonTextChars;
    // A file without a readable version is no failure: its version text stays empty, and only the
    // attributes decide the result.
    if (!GetFileVersionString(path, description->version, &capacity, L"FileVersion", 0)) description->version[0] = 0;
    found = Sys::GetFileAttributesExW(path, &data);
  }
  if (!found) {
    ShowMessage(Shared().wizardOwner, FormatMessageText(IDS_FILE_NOT_ACCESSIBLE, path),
                    MessageText(IDS_ERROR_COPYING, 1),
                    MB_OK | MB_ICONASTERISK | MB_TOPMOST);
    lstrcpynW(description->date, kUndefinedText, kComparisonTextChars);
    lstrcpynW(description->size, kUndefinedText, kComparisonTextChars);
    return false;
  }
  FormatFileTimeText(data.ftLastWriteTime, description->date, kComparisonTextChars);
  FormatSizeText((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, description->size,
                 kComparisonTextChars);
  return true;
}

// The decision for a file already on the machine (count >= 1).
bool DecideForExistingFile(const wchar_t* distributionFile, const wchar_t* existingFile, bool* terminate, bool wow64) {
  SharedFileChoices& choices = SharedChoices();
  ComparisonRecord& comparison = CurrentComparison();
  // An unattended run is not asked: it replaces the file.
  if (choices.overwriteAll || !MessageShown(MessageRule::NotWhenSilent)) return true;
  if (choices.skipAll) return false;
  Describe(existingFile, wow64, &comparison.existing);
  Describe(distributionFile, false, &comparison.distribution);
  if (lstrcmpW(comparison.existing.version, comparison.distribution.version) == 0 &&
      lstrcmpW(comparison.existing.date, comparison.distribution.date) == 0) {
    return false;
  }
  Diag::Line(L"Version question for %s: installed %s of %s, distribution %s of %s", existingFile,
             comparison.existing.version, comparison.existing.date, comparison.distribution.version,
             comparison.distribution.date);
  const int answer = Asker()(CopyPhase().dialog);
  Diag::Line(L"Version answer: %s", answer == kConflictTerminate          ? L"stop the installation"
                                    : (answer >> 16) == kChoiceOverwriteAll ? L"replace all"
                                    : (answer >> 16) == kChoiceSkip         ? L"keep the installed file"
                                    : (answer >> 16) == kChoiceSkipAll      ? L"keep all installed files"
                                                                            : L"replace");
  if (answer == kConflictTerminate) {
    *terminate = true;
    return false;
  }
  switch (answer >> 16) {
    case kChoiceOverwriteAll:
      choices.overwriteAll = true;
      return true;
    case kChoiceSkip:
      return false;
    case kChoiceSkipAll:
      choices.skipAll = true;
      return false;
    default:
      return true;
  }
}

}  // namespace

void SetVersionConflictAsker(VersionConflictAsker asker) { Asker() = asker ? asker : AskRecommended; }

int RecommendedConflictChoice() {
  const ComparisonRecord& comparison = CurrentComparison();
  return CompareVersionStrings(comparison.distribution.version, comparison.existing.version) < 0 ? kChoiceSkip
                                                                                                     : kChoiceOverwrite;
}

void FormatSizeText(ULONGLONG size, wchar_t* out, int capacity) {
  static const wchar_t* const kUnits[] = {L"B", L"KB", L"MB", L"GB", L"TB"};
  int unit = 0;
  ULONGLONG lastRemainder = 0;
  bool anyRemainder = false;
  // Only the remainder of the last division makes the decimal, but any earlier one makes it
  // appear: 1048577 bytes leave 1, then 0, and give "1.0 MB", while 1048576 give "1 MB".
  while (size >= 1024 && unit < 4) {
    lastRemainder = size % 1024;
    if (lastRemainder) anyRemainder = true;
    size /= 1024;
    ++unit;
  }
  wchar_t fraction[16] = {};
  if (anyRemainder) {
    // Adding 512 rounds to the nearest tenth. 12800 bytes leave 512: (5120 + 512) / 1024 = 5, so
    // "12.5 KB". 2047 bytes leave 1023, which rounds to 10 tenths and is carried into the whole
    // number: "2.0 KB".
    unsigned digit = static_cast<unsigned>((lastRemainder * 10 + 512) / 1024);
    if (digit == 10) {
      ++size;
      digit = 0;
    }
    wchar_t separator[8];
    DecimalSeparator(separator, 8);
    FormatToBufferF(fraction, 16, L"%s%u", separator, digit);
  }
  FormatToBufferF(out, capacity, L"%I64d%s %s", static_cast<LONGLONG>(size), fraction, kUnits[unit]);
}

bool CheckSharedFile(const wchar_t* distributionFile, const wchar_t* existingFile, bool* terminate, bool wow64) {
  *terminate = false;
  DWORD count = GetSharedCount(existingFile);
  if (count == kSharedCountError) {
    const int answer =
        ShowMessage(CopyPhase().dialog, FormatMessageText(IDS_SHARED_COUNT_ERROR, existingFile),
                        MessageText(IDS_ERROR_COPYING, 1),
                        kOkCancelQuestionFlags);
    if (answer == IDCANCEL) return false;
    count = 0;
  }
  const bool exists = FileExists(existingFile, wow64);
  if (!exists) count = 0;
  if (exists && count == 0) count = 1;

  bool copy = count == 0 || DecideForExistingFile(distributionFile, existingFile, terminate, wow64);
  if (count > 0) {
    Diag::Line(L"Shared file %s (used %lu times): %s", existingFile, static_cast<unsigned long>(count),
               copy ? L"replaced" : L"kept");
  }

  if (copy && count >= 1) {
    WowRedirectionGuard redirection(wow64);
    const DWORD attributes = Sys::GetFileAttributesW(existingFile);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !Sys::SetFileAttributesW(existingFile, attributes & ~FILE_ATTRIBUTE_READONLY)) {
      ShowMessage(CopyPhase().dialog, FormatMessageText(IDS_READONLY_NOT_CLEARED, existingFile),
                      MessageText(IDS_WARNING, 1),
                      MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
      copy = false;
    }
  }

  // Counted once per installation: the log remembers which files this installation already counted.
  if (!SharedFileCountedBefore(existingFile, wow64)) {
    // The count found is recorded before it is raised, so that the uninstaller can tell whether a setup stopped
    // in between raised it.
    RecordSharedCountToRaise(existingFile, count, wow64);
    SetSharedCount(existingFile, static_cast<int>(count + 1));
    RecordSharedFileCounted(existingFile, wow64);
  }
  return copy;
}
