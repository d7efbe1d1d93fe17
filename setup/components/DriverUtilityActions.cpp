#include "DriverUtilityActions.h"

#include <cwchar>

#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../log/RegistryLookups.h"
#include "../engine/RegistryOps.h"
#include "../log/UninstallLog.h"
#include "../log/records/CommandRecords.h"
#include "../log/records/RegistryRecords.h"
#include "../foundation/FormatW.h"
#include "../foundation/RunProgram.h"
#include "../management/ServerAccount.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../integration/ClassFilters.h"
#include "../integration/DriverService.h"
#include "../platform/Wow64.h"
#include "UtilityCatalogue.h"
#include "UtilityStepGuard.h"

namespace {

constexpr wchar_t kSwapDriver[] = L"QSSWAP";
constexpr wchar_t kSwapVxdKey[] = L"System\\CurrentControlSet\\Services\\VxD\\QSSWAP";
constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Quellsafe Volume Encryption";
constexpr wchar_t kManagerProgram[] = L"qsfmgr.exe";
constexpr wchar_t kServiceProgram[] = L"qsveserv.exe";
constexpr UINT kMissingServiceFlags = MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONHAND | MB_SYSTEMMODAL;  // 0x1111
constexpr int kCommandChars = kPathChars + 32;

// destination + the utility's executable with its file name replaced by `program`.
bool VolumeProgramPath(const wchar_t* destination, const wchar_t* program, wchar_t (&path)[kPathChars]) {
  wchar_t relative[kPathChars];
  lstrcpynW(relative, UtilityExecutable(kVolumeEncryptionName), kPathChars);
  wchar_t* name = wcsrchr(relative, L'\\');
  name = name ? name + 1 : relative;
  *name = L'\0';
  return FormatFits(path, kPathChars, L"%s%s%s", destination, relative, program);
}

bool DiskFilterAvailable() {
  if (!IsUtilityEnabled(kVolumeEncryptionName)) return false;
  wchar_t filterFile[MAX_PATH];
  DriverFilePath("qsfnt", filterFile);
  if (!filterFile[0]) return false;
  WowRedirectionGuard redirection(IsWow64());
  return Sys::GetFileAttributesW(filterFile) != INVALID_FILE_ATTRIBUTES;
}

// Runs a command and waits; true when it could be started, its exit code in *exitCode. A program that registers
// or removes a service runs with the server's account in server mode.
bool RunAndWait(const wchar_t* command, bool hidden, const wchar_t* workingFolder, DWORD* exitCode,
                bool changesServices = false) {
  RunProgramOptions options;
  options.wait = true;
  options.hidden = hidden;
  options.workingFolder = workingFolder;
  *exitCode = 0;
  if (changesServices) return RunMachineProgram(command, options, exitCode);
  const HANDLE process = RunProgram(command, options, exitCode);
  if (process == INVALID_HANDLE_VALUE) return false;
  if (process) CloseHandle(process);
  return true;
}

// With install the service program is needed: the user may go on without it, a silent run may not.
bool AcceptMissingServiceProgram(const wchar_t* path) {
  if (!MessageShown(MessageRule::NotWhenSilent)) return false;
  WString text;
  FormatW(text, MessageText(IDS_FILE_NOT_ACCESSIBLE, 0), path);
  return ShowMessage(Shared().wizardOwner, text.c_str(), MessageText(IDS_SETUP_TITLE, 1), kMissingServiceFlags) == IDOK;
}

}  // namespace

bool SwapEncryptionAction(const wchar_t*) {
  UtilityStepGuard guard(kSwapEncryptionName);
  if (guard.SeparatelyInstalled()) return true;
  const bool install = guard.Chosen();
  if (!Inputs().isNT) {
    if (install) {
      if (!KeyExists(HKEY_LOCAL_MACHINE, kSwapVxdKey)) Setup::CreateKey(HKEY_LOCAL_MACHINE, kSwapVxdKey, true);
    } else {
      DeleteKeyTree(HKEY_LOCAL_MACHINE, kSwapVxdKey);
    }
    return true;
  }
  if (install) {
    // Registered disabled; the start that is still tried fails unreported. A refusal was reported already.
    return InstallDriverService(DriverServiceParams{kSwapDriver, nullptr, nullptr, kStartDisabled, nullptr,
                                                    kSwapDriver, false, true, kServiceKernelDriver});
  }
  if (StopServiceByName(kSwapDriver)) return true;
  guard.MarkFailed();
  return false;
}

bool VolumeEncryptionAction(const wchar_t* destination) {
  UtilityStepGuard guard(kVolumeEncryptionName);
  const bool unchanged = guard.SeparatelyInstalled();
  const bool install = guard.Chosen();
  if (!DiskFilterAvailable()) {
    if (!unchanged) RemoveClassFilterDriver("qsfnt", false);
    return true;
  }
  // The disk filter follows the system's support for it, whether or not the utility is chosen.
  // Recorded before the filter's service key and list entry are written, so that a setup stopped in between leaves
  // nothing the log does not name; a filter that could not be added is simply not there at removal.
  RecordVolumeFilter();
  AddQsfntFilter();
  if (unchanged) return true;

  wchar_t manager[kPathChars];
  wchar_t service[kPathChars];
  if (!VolumeProgramPath(destination, kManagerProgram, manager) ||
      !VolumeProgramPath(destination, kServiceProgram, service)) {
    guard.MarkFailed();
    return false;
  }
  wchar_t allowUninstall[kCommandChars];
  FormatToBufferF(allowUninstall, kCommandChars, L"\"%s\" -AllowUninstall", manager);
  if (!install) {
    // The manager refuses while volumes are still encrypted: the utility then keeps its files and its filter,
    // or those volumes could no longer be read. Where the installation has the utility (its log holds the
    // manager's question), a manager that cannot be asked, missing or failing to start, has not said yes either.
    const bool installed = LogFindRecord(kLogKindFirstCommand, allowUninstall, nullptr, false);
    DWORD exitCode = 0;
    const bool asked = RunAndWait(allowUninstall, false, nullptr, &exitCode);
    if ((asked && exitCode != kAllowUninstallGranted) || (!asked && installed)) {
      guard.MarkFailed();
      return false;
    }
    DeleteValue(HKEY_LOCAL_MACHINE, kRunKey, kRunValue);
  } else {
    RecordFirstCommand(allowUninstall);
    wchar_t mountAtLogon[kCommandChars];
    FormatToBufferF(mountAtLogon, kCommandChars, L"\"%s\"  MountAtLogon", manager);
    // The value is recorded as well: a start-up entry must not outlive the program it starts.
    if (!Setup::SetValue(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, mountAtLogon, true, true)) {
      guard.MarkFailed();
      return false;
    }
  }

  if (Sys::GetFileAttributesW(service) == INVALID_FILE_ATTRIBUTES) {
    if (!install) return true;
    return AcceptMissingServiceProgram(service);
  }
  bool ok = true;
  DWORD exitCode = 0;
  wchar_t command[kCommandChars];
  FormatToBufferF(command, kCommandChars, L"\"%s\" %s", service, L"-remove");
  if (install) {
    // Its removal is recorded before the service program registers anything.
    RecordUninstallCommand(command);
    FormatToBufferF(command, kCommandChars, L"\"%s\" %s", service, L"-install");
    ok = RunAndWait(command, true, destination, &exitCode, true);
  } else {
    ok = RunAndWait(command, true, destination, &exitCode, true);
  }
  if (!ok) guard.MarkFailed();
  return ok;
}
