#include "WipeActions.h"

#include "../log/EngineContext.h"
#include "../log/UninstallLog.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/RunProgram.h"
#include "../management/ServerAccount.h"
#include "../foundation/TextLayer.h"
#include "ComponentRun.h"
#include "UtilityCatalogue.h"

namespace {

constexpr wchar_t kTimeoutWindowClass[] = L"QSWipeTM_TimeoutProcessing_Class";
constexpr wchar_t kUpdateTimeoutEvent[] = L"Global\\QSWipeTM_UpdateTimeOut";
constexpr wchar_t kNotificationKey[] = L"Software\\Tarvel\\QSWipe\\Notification";
constexpr DWORD kReleaseFilesFlag = 3;

bool InstallFolderFile(wchar_t (&path)[MAX_PATH], const wchar_t* name) {
  return FormatFits(path, MAX_PATH, L"%s%s", Inputs().destinationFolder, name);
}

bool FileExists(const wchar_t* path) { return Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// A running wipe task manager is told to let go of its files: the notification values, then its event.
void NotifyRunningTaskManager() {
  UniqueHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, kUpdateTimeoutEvent));
  if (!event && !Sys::FindWindowW(kTimeoutWindowClass, nullptr)) return;
  UniqueRegKey key;
  if (Sys::RegCreateKeyExW(HKEY_CURRENT_USER, kNotificationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                           nullptr) == ERROR_SUCCESS) {
    const DWORD flag = kReleaseFilesFlag;
    const DWORD value[2] = {0, 0};
    Sys::RegSetValueExW(key.Get(), L"Flag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), sizeof flag);
    Sys::RegSetValueExW(key.Get(), L"Value", 0, REG_BINARY, reinterpret_cast<const BYTE*>(value), sizeof value);
  }
  // No answer is awaited: the task manager reads the values when it gets round to it.
  if (event) SetEvent(event.Get());
}

// The service of an earlier installation is removed before its program is replaced. Only a program the earlier
// installation's log (judged before the upgrade continues it) records as its own is run: on a first installation a
// file in the install folder is whatever someone put there.
void RemoveEarlierService() {
  wchar_t service[MAX_PATH];
  if (!InstallFolderFile(service, L"QSWipeSvc.exe") || !FileExists(service)) return;
  wchar_t command[MAX_PATH + 16];
  FormatToBufferF(command, MAX_PATH + 16, L"\"%s%s\" -remove", Inputs().destinationFolder, L"QSWipeSvc.exe");
  if (!Inputs().upgrade || !LogFindRecord(kLogKindUninstallCommand, command, nullptr, false)) {
    Diag::Line(L"%s is not run: no earlier installation's log records it", command);
    return;
  }
  RunProgramOptions options;
  options.wait = true;
  options.hidden = true;
  DWORD exitCode = 0;
  RunMachineProgram(command, options, &exitCode);
}

}  // namespace

bool PrepareWipeUtilityCopy() {
  NotifyRunningTaskManager();
  RemoveEarlierService();
  return true;
}

bool FinishWipeUtilityCopy() {
  const bool chosen = IsUtilityChecked(kWipeUtilitiesName);
  wchar_t path[MAX_PATH];
  if (!chosen && InstallFolderFile(path, L"QSWipeSvc.exe")) Sys::DeleteFileW(path);
  // The logon notification library serves only systems before XP.
  if (!(chosen && !Components().isWinXPOrLater) && InstallFolderFile(path, L"qswipewln.dll")) Sys::DeleteFileW(path);
  return true;
}

CopyPhaseSteps WipeUtilityCopySteps() {
  const int index = FindUtility(kWipeUtilitiesName);
  const EmbeddedUtility* wipe = index == kUtilityNotFound ? nullptr : &UtilityTable()[index];
  CopyPhaseSteps steps;
  if (!wipe || !wipe->wasSeparatelyInstalled) {
    steps.beforeFiles = PrepareWipeUtilityCopy;
    steps.afterFiles = FinishWipeUtilityCopy;
  }
  if (wipe && wipe->isChecked) steps.uninstallProgram = L"QSWipeTM.exe";
  return steps;
}
