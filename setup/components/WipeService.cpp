#include "WipeService.h"

#include "../engine/CopyProgress.h"
#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../engine/FileVersion.h"
#include "../log/RegistryLookups.h"
#include "../engine/RegistryOps.h"
#include "../log/UninstallLog.h"
#include "../log/records/CommandRecords.h"
#include "../log/records/ServiceRecords.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/RunProgram.h"
#include "../foundation/SystemLibrary.h"
#include "../foundation/TextLayer.h"
#include "../localization/LocalizedRun.h"
#include "../management/ServerAccount.h"
#include "../platform/AdvApiDll.h"
#include "../integration/ServicePresence.h"
#include "../platform/Wow64.h"
#include "ComponentRun.h"
#include "../engine/RecordedKeys.h"
#include "WipeFilterRegistration.h"

const wchar_t kTaskProcessingVersion[] = L"2.00.9";
const wchar_t kPolicyLibraryVersion[] = L"2.01";

namespace {

constexpr wchar_t kServiceProgram[] = L"QSWipeSvc.exe";
constexpr wchar_t kServiceName[] = L"QSWipeSvc";
constexpr wchar_t kTaskManager[] = L"QSWipeTM.exe";
constexpr wchar_t kPolicyLibrary[] = L"qsgpupdt.dll";
constexpr wchar_t kTaskKeyPattern[] = L"SOFTWARE\\%s\\QSWipe\\Service\\%s";
// The wipe service reads its tasks under the maker's fixed name, whatever the setup's texts call the maker.
constexpr wchar_t kTaskMaker[] = L"Tarvel";
constexpr wchar_t kNotifyKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify\\QSWipe";
constexpr DWORD kNoTimeout = 0xFFFFFFFF;

// The policy library's entries: "Add" takes the task manager's path and answers 0 on success; "Refresh" applies
// the policy and answers non-zero when it took effect without a restart.
using PolicyAdd = int(WINAPI*)(const wchar_t* programPath);
using PolicyRefresh = int(WINAPI*)(int flags);

struct WipeTask {
  const wchar_t* name;
  const wchar_t* param;
  DWORD impersonate;
  DWORD runAsAdministrator;
  DWORD timeout;
};

bool InstallFolderFile(wchar_t (&path)[MAX_PATH], const wchar_t* name) {
  return FormatFits(path, MAX_PATH, L"%s%s", Inputs().destinationFolder, name);
}

bool FileExists(const wchar_t* path) { return Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

void ShowServiceError(const wchar_t* text) {
  if (MessageShown(MessageRule::NotWhenSilent)) {
    ShowMessage(Shared().wizardOwner, text, Localized().setupTitle, kErrorBoxFlags);
  }
}

void RequestRestart() { InterlockedExchange(&Shared().rebootRequired, 1); }

// The installed task manager's file version; empty when it has none.
void TaskManagerVersion(wchar_t (&version)[80]) {
  version[0] = L'\0';
  wchar_t path[MAX_PATH];
  DWORD capacity = 80;
  if (!InstallFolderFile(path, kTaskManager) || !GetFileVersionString(path, version, &capacity, L"FileVersion", 0))
    version[0] = L'\0';
}

bool IsAbove(const wchar_t* version, const wchar_t* limit) {
  return version[0] && CompareVersionStrings(version, limit) > 0;
}

bool WriteTask(const WipeTask& task, const wchar_t* taskManagerPath) {
  wchar_t key[MAX_PATH];
  FormatToBufferF(key, MAX_PATH, kTaskKeyPattern, kTaskMaker, task.name);
  return CreateRecordedKey(HKEY_LOCAL_MACHINE, kRegViewDefault, key) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, key, L"Path", taskManagerPath, false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, key, L"Param", task.param, false, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"Impersonate", task.impersonate, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"RunAsAdministrator", task.runAsAdministrator, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"Timeout", task.timeout, false);
}

void DeleteTask(const wchar_t* name) {
  wchar_t key[MAX_PATH];
  FormatToBufferF(key, MAX_PATH, kTaskKeyPattern, kTaskMaker, name);
  DeleteKeyTree(HKEY_LOCAL_MACHINE, key);
}

// Opens the service the service program registered and starts it. False when it cannot be opened, or when it does
// not start in a silent run (an interactive run then asks for a restart instead).
bool StartWipeService(bool* opened) {
  *opened = false;
  CAdvAPIDll& advapi = AdvApi();
  if (!advapi.Bind(false) || !advapi.ServiceManager()) return false;
  UniqueServiceHandle service(advapi.OpenServiceW(advapi.ServiceManager(), kServiceName, SERVICE_START));
  if (!service) return false;
  *opened = true;
  if (advapi.StartServiceW(service.Get(), 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING) return true;
  if (Inputs().silent) return false;
  RequestRestart();
  return true;
}

bool InstallWipeService() {
  const RunInputs& app = Inputs();
  wchar_t program[MAX_PATH];
  if (!InstallFolderFile(program, kServiceProgram)) return false;
  if (!FileExists(program)) {
    WString text;
    ShowServiceError(FormatW(text, L"QSWipe service file does not exist\nFile '%s'", program));
    return false;
  }
  // Recorded before the service program registers the service, so that a setup ended in between leaves nothing the
  // log does not name. A service that was there before is kept at removal, and so its removal command is not
  // recorded either, unless an earlier run of this installation made it. One marked for deletion (removed while it
  // ran) is going: registered again, it is the installation's.
  const bool thereBefore = FindService(kServiceName) == ServicePresence::Present;
  const bool installations = LogServiceIsInstallations(kServiceName, thereBefore, IsWow64());
  wchar_t command[MAX_PATH + 16];
  FormatToBufferF(command, MAX_PATH + 16, L"\"%s%s\" -remove", app.destinationFolder, kServiceProgram);
  bool recorded = LogServiceRecord(kServiceName, installations, IsWow64());
  if (installations) recorded = RecordUninstallCommand(command) && recorded;
  else Diag::Line(L"Service %s was there before the installation: it stays at removal", kServiceName);
  FormatToBufferF(command, MAX_PATH + 16, L"\"%s%s\" -install", app.destinationFolder, kServiceProgram);
  RunProgramOptions options;
  options.wait = true;
  options.hidden = true;
  options.applicationName = program;
  DWORD exitCode = 0;
  if (!RunMachineProgram(command, options, &exitCode) || exitCode != 0) {
    ShowServiceError(L"Error in QSWipe service installation");
    return false;
  }
  bool opened = false;
  const bool started = StartWipeService(&opened);
  if (!opened) ShowServiceError(L"Error in opening QSWipe service");
  return started && recorded;
}

// The group policy entry that lets the task manager run at logoff; removed by the uninstaller through the
// library's removal entry.
bool AddWipePolicy(const wchar_t* taskManagerPath) {
  wchar_t library[MAX_PATH];
  if (!InstallFolderFile(library, kPolicyLibrary)) return false;
  UniqueModule module(LoadLibraryExW(library, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) return false;
  const auto add = LibraryEntry<PolicyAdd>(module.Get(), "Add");
  if (!add) return false;
  // The removal entry is recorded before the policy is added, so that a setup stopped in between leaves nothing
  // the log does not name.
  wchar_t removal[2 * MAX_PATH + 16];
  if (FormatToBufferF(removal, 2 * MAX_PATH + 16, L"%s$Remove$%s", library, taskManagerPath) > kLogTextChars)
    return false;
  if (!RecordWipeRemoval(removal) || add(taskManagerPath) != 0) return false;
  const auto refresh = LibraryEntry<PolicyRefresh>(module.Get(), "Refresh");
  if (!refresh || refresh(0) == 0) RequestRestart();
  return true;
}

bool WriteLogonNotification() {
  wchar_t library[MAX_PATH];
  return InstallFolderFile(library, L"qswipewln.dll") &&
         CreateRecordedKey(HKEY_LOCAL_MACHINE, kRegViewDefault, kNotifyKey) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, kNotifyKey, L"Dllname", library, false, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, kNotifyKey, L"Asynchronous", 0, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, kNotifyKey, L"Impersonate", 0, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, kNotifyKey, L"Logoff", L"NotifyLogoff", false, false);
}

}  // namespace

bool WriteWipeTaskKeys(const wchar_t* taskManagerVersion) {
  const ComponentRun app = Components();
  wchar_t taskManager[MAX_PATH];
  if (!InstallFolderFile(taskManager, kTaskManager)) return false;
  const WipeTask logOff = {L"LogOff", L"RunServiceTask", 0, 0, kNoTimeout};
  if (!WriteTask(logOff, taskManager)) return false;
  if (!app.isWin2000OrLater) {
    // Neither start-up task belongs to this system: ones an earlier installation left go.
    DeleteTask(L"Startup1");
    DeleteTask(L"LogOn");
    return true;
  }
  const WipeTask startup = {L"Startup", L"TransparentWiping", 0, 1, 0};
  if (!WriteTask(startup, taskManager)) return false;
  // A task manager above 2.00.9 processes its tasks at start-up; older ones wait for the session's end.
  if (IsAbove(taskManagerVersion, kTaskProcessingVersion)) {
    const WipeTask startup1 = {L"Startup1", L"TaskProcessing", 0, 1, 0};
    DeleteTask(L"LogOn");
    return WriteTask(startup1, taskManager);
  }
  const WipeTask logOn = {L"LogOn", L"waitForEndSession", 1, 1, kNoTimeout};
  DeleteTask(L"Startup1");
  return WriteTask(logOn, taskManager);
}

bool SetUpWipeService() {
  const ComponentRun app = Components();
  wchar_t version[80];
  TaskManagerVersion(version);
  if (!WriteWipeTaskKeys(version)) return false;
  // The 95/98/Me family has no service manager, no policy and no logon notification: the task keys are all the
  // wipe utilities use there.
  if (app.isWin9x) return true;
  if (!InstallWipeService()) return false;
  if (version[0] && CompareVersionStrings(version, kPolicyLibraryVersion) >= 0) {
    wchar_t taskManager[MAX_PATH];
    if (!InstallFolderFile(taskManager, kTaskManager) || !AddWipePolicy(taskManager)) return false;
  }
  if (!app.isWinXPOrLater && !WriteLogonNotification()) return false;
  if (CopyPhase().mftWipeFilterPresent && !RegisterWipeFilterDriver()) return false;
  return true;
}
