#include "UtilitySelection.h"

#include "../engine/DistributionStage.h"
#include "../log/EngineContext.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../platform/Wow64.h"
#include "../log/RegistryLookups.h"
#include "ComponentRun.h"
#include "SharedFileMap.h"
#include "UtilityCatalogue.h"

const wchar_t kSharedFilesListName[] = L"sharedFiles.txt";

namespace {

constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr DWORD kUninstallStringBytes = 2048;
constexpr int kVolumeEncryptionRow = 4;

// What a run does once: read the list-file, look for the installed executables.
struct SelectionSteps {
  bool listLoadAttempted = false;
  bool installedDetected = false;
};

SelectionSteps& StepsDone() {
  static SelectionSteps done;
  return done;
}

bool FileExists(const wchar_t* path) { return Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The utility registered an uninstall entry of its own: a REG_SZ "UninstallString" that fits 2048 bytes.
bool HasOwnUninstallEntry(const wchar_t* productKey) {
  wchar_t key[MAX_PATH];
  if (!FormatFits(key, MAX_PATH, L"%s%s", kUninstallKey, productKey)) return false;
  BYTE value[kUninstallStringBytes];
  DWORD size = sizeof value;
  DWORD type = 0;
  return ReadValue(HKEY_LOCAL_MACHINE, key, L"UninstallString", &type, value, &size) && type == REG_SZ;
}

// The tick does not make the copy take such a utility's files: the copy filter wants isChecked
// without wasSeparatelyInstalled.
void MarkSeparatelyInstalled(EmbeddedUtility& row) {
  row.isChecked = 1;
  row.enabled = 0;
  row.wasSeparatelyInstalled = 1;
}

bool VolumeEncryptionPossible() {
  if (!Components().isWin2000OrLater) return false;
  switch (GetNativeProcessorType()) {
    case kProcessorIntel386:
    case kProcessorIntel486:
    case kProcessorIntelPentium:
    case kProcessorAmd64:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool PackageHoldsUtility(int index) {
  const wchar_t* executable = UtilityTable()[index].executable;
  wchar_t path[MAX_PATH];
  return FormatFits(path, MAX_PATH, L"%sProgram Files\\%s", Inputs().sourceFolder, executable) &&
         FileExists(path);
}

void DetectUtilityAvailability() {
  EmbeddedUtility* rows = UtilityTable();
  // Done before the loop, which may still tick this row again when it marks it as separately
  // installed; enabled stays 0 either way.
  if (!VolumeEncryptionPossible()) {
    rows[kVolumeEncryptionRow].isChecked = 0;
    rows[kVolumeEncryptionRow].enabled = 0;
  }
  for (int i = kUtilityCount - 1; i >= 0; --i) {
    // A row without a productKey is judged by the package alone.
    if ((rows[i].productKey && HasOwnUninstallEntry(rows[i].productKey)) || !PackageHoldsUtility(i))
      MarkSeparatelyInstalled(rows[i]);
  }
}

void DetectInstalledUtilities(const wchar_t* installFolder) {
  if (StepsDone().installedDetected) return;
  StepsDone().installedDetected = true;
  const int length = lstrlenW(installFolder);
  if (length >= MAX_PATH) return;
  wchar_t folder[MAX_PATH];
  lstrcpyW(folder, installFolder);
  if (length == 0 || folder[length - 1] != L'\\') {
    if (length + 1 >= MAX_PATH) return;
    lstrcatW(folder, L"\\");
  }
  EmbeddedUtility* rows = UtilityTable();
  const bool upgrade = Inputs().upgrade;
  for (int i = kUtilityCount - 1; i >= 0; --i) {
    wchar_t path[MAX_PATH];
    if (!FormatFits(path, MAX_PATH, L"%s%s", folder, rows[i].executable)) continue;
    rows[i].wasInstalled = FileExists(path) ? 1 : 0;
    if (upgrade) rows[i].isChecked = rows[i].wasInstalled;
  }
}

bool LoadUtilityCatalogue() {
  DetectUtilityAvailability();
  // Marked before the attempt: a list that cannot be read is not read again, and a later load in this run goes on
  // with an empty map (every file is then copied).
  if (!StepsDone().listLoadAttempted) {
    StepsDone().listLoadAttempted = true;
    wchar_t path[MAX_PATH];
    if (!DistributionFileToUse(kSharedFilesListName, path) || !LoadSharedFileMap(path)) {
      return false;
    }
  }
  DetectInstalledUtilities(Inputs().destinationFolder);
  return true;
}

void ApplySilentUtilityDefaults() {
  LoadUtilityCatalogue();
  EmbeddedUtility* rows = UtilityTable();
  const bool upgrade = Inputs().upgrade;
  for (int i = kUtilityCount - 1; i >= 0; --i) {
    EmbeddedUtility& row = rows[i];
    if (!upgrade) {
      if (!row.wasSilentDisabled) row.isChecked = 1;
    } else if (row.wasSeparatelyInstalled) {
      row.isChecked = 0;
    } else if (!row.wasInstalled && row.wasSilentDisabled) {
      // Left as the installed-executable check set it: not installed before, and excluded now.
    } else {
      row.isChecked = 1;
    }
  }
}

void ResetUtilitySelection() {
  ResetUtilityTable();
  ClearSharedFileMap();
  StepsDone() = SelectionSteps();
}
