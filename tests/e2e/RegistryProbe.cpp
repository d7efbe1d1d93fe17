// Runs the registry operations in a process of its own, so that they meet another Windows version, and
// writes what happened to a report file, one "name=value" per line.
//   registry_probe <uninstall log> <report>
#include <windows.h>

#include <cstdio>

#include "app/SetupApp.h"
#include "log/RegistryLookups.h"
#include "engine/RegistryOps.h"
#include "log/RegistryRoots.h"
#include "log/UninstallLog.h"
#include "foundation/TextLayer.h"

namespace {

const wchar_t kProbeKey[] = L"Software\\Tarvel\\RegistryProbe";
const wchar_t kProbeSubkey[] = L"Software\\Tarvel\\RegistryProbe\\Sub";

int Probe(const wchar_t* logPath, FILE* report) {
  CSetupApp app;
  g_setup.app = &app;
  g_setup.languageInstance = GetModuleHandleW(nullptr);
  lstrcpynW(app.uninstallLogPath, logPath, kPathChars);
  app.silent = true;
  g_setup.quietOperations = true;

  // What the system itself says to a view flag in the narrow call (diagnostics only).
  HKEY raw = nullptr;
  const LONG rawStatus = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tarvel\\RegistryProbeRaw", 0, nullptr, 0,
                                         KEY_WRITE | KEY_WOW64_64KEY, nullptr, &raw, nullptr);
  if (raw) RegCloseKey(raw);
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tarvel\\RegistryProbeRaw");

  const long narrowBefore = Sys::NarrowCallCount();
  const bool written = Setup::SetValue(HKEY_LOCAL_MACHINE, kRegViewBoth, kProbeSubkey, L"Name", L"probe text", true, true);
  const bool number = Setup::SetValueDW(HKEY_LOCAL_MACHINE, kRegView64, kProbeSubkey, L"Number", 5, true);
  wchar_t text[32] = {};
  DWORD type = 0;
  DWORD size = sizeof(text);
  const bool read = ReadValue(HKEY_LOCAL_MACHINE, kProbeSubkey, L"Name", &type, text, &size);
  const bool exists64 = ValueExists(HKEY_LOCAL_MACHINE, kRegView64, kProbeSubkey, L"Number");
  const bool deleted = DeleteKeyTree(HKEY_LOCAL_MACHINE, kRegView64, kProbeKey);
  // With two views the 32-bit copy is still there; with one it went with the first deletion.
  DeleteKeyTree(HKEY_LOCAL_MACHINE, kRegView32, kProbeKey);
  const bool gone = !KeyExists(HKEY_LOCAL_MACHINE, kProbeKey);
  const DWORD rootIndex = 2;
  // The key is recorded where it was new; the value in each view it was written to (with one view, once).
  const wchar_t* valueRecord = L"Software\\Tarvel\\RegistryProbe\\Sub\\Name";
  const bool logged =
      LogFindRecord(kLogKindRegistryKey, kProbeSubkey, &rootIndex, false) &&
      LogFindRecord(kLogKindRegistryValue, valueRecord, &rootIndex, false) &&
      LogFindRecord(kLogKindRegistryValue | kLogKind64BitSide, valueRecord, &rootIndex, false) == HasTwoRegistryViews();
  std::fprintf(report, "narrowPlatform=%d\nnarrowCalls=%d\nrawViewFlagStatus=%ld\n", Sys::IsNarrowPlatform() ? 1 : 0,
               Sys::NarrowCallCount() > narrowBefore ? 1 : 0, rawStatus);
  std::fprintf(report, "written=%d\nnumber=%d\nread=%d\ntext=%ls\nexists64=%d\ndeleted=%d\ngone=%d\nlogged=%d\n",
               written, number, read && type == REG_SZ, text, exists64, deleted, gone, logged);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  FILE* report = _wfopen(argv[2], L"wb");
  if (!report) return 3;
  const int code = Probe(argv[1], report);
  std::fclose(report);
  return code;
}
