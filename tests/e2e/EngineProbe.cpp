// Runs one engine operation in a process of its own, so that it can meet another Windows version or a
// throwaway prefix, and writes what happened to a report file, one "name=value" per line.
//   engine_probe copyall <distribution folder> <install folder> <report>   (folders without a trailing backslash)
//   engine_probe copyatreboot <source file> <destination file> <report>
//   engine_probe restart <report>
//   engine_probe hold <file> <seconds> <report>   (keeps the file open, without letting it be written or moved)
//   engine_probe reglink <HKLM key> <target> <report>   (a registry link to a key whose parent is missing)
//   engine_probe fault <report>   (reads an unmapped address and reports the exception Windows raised)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/SetupApp.h"
#include "components/WipeActions.h"
#include "engine/CopyEngine.h"
#include "engine/FileCopy.h"
#include "platform/Restart.h"

namespace {

FILE* g_faultReport = nullptr;

LONG CALLBACK ReportFaultAndExit(EXCEPTION_POINTERS* pointers) {
  std::fprintf(g_faultReport, "exception=0x%08lx\n", pointers->ExceptionRecord->ExceptionCode);
  std::fclose(g_faultReport);
  ExitProcess(0);
}

int CopyAll(const wchar_t* distribution, const wchar_t* install, FILE* report) {
  wchar_t setupPath[MAX_PATH];
  wsprintfW(setupPath, L"%s\\setup.exe", distribution);
  CSetupApp app(setupPath);
  g_setup.app = &app;
  g_setup.languageInstance = GetModuleHandleW(nullptr);
  wsprintfW(app.sourceFolder, L"%s\\", distribution);
  wsprintfW(app.destinationFolder, L"%s\\", install);
  wsprintfW(app.uninstallLogPath, L"%s\\UnInstall.log", install);
  app.silent = true;
  g_setup.quietOperations = true;
  const bool copied = CopyAllFiles(nullptr, WipeUtilityCopySteps());
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  std::fprintf(report, "result=%d\nrebootRequired=%ld\nsystem=%s\n", copied, g_setup.rebootRequired, system);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const wchar_t* reportPath = argv[argc - 1];
  FILE* report = _wfopen(reportPath, L"wb");
  if (!report) return 3;
  int code = 2;
  if (lstrcmpW(argv[1], L"copyall") == 0 && argc == 5) {
    code = CopyAll(argv[2], argv[3], report);
  } else if (lstrcmpW(argv[1], L"copyatreboot") == 0 && argc == 5) {
    std::fprintf(report, "copyatreboot=%d\n", CopyAtReboot(argv[2], argv[3], false));
    code = 0;
  } else if (lstrcmpW(argv[1], L"hold") == 0 && argc == 5) {
    HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::fprintf(report, "hold=%d\n", file != INVALID_HANDLE_VALUE);
    std::fflush(report);
    Sleep(static_cast<DWORD>(_wtoi(argv[3])) * 1000);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    code = 0;
  } else if (lstrcmpW(argv[1], L"reglink") == 0 && argc == 5) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, argv[2], 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
      status = RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(argv[3]),
                              static_cast<DWORD>(lstrlenW(argv[3]) * sizeof(wchar_t)));
      RegCloseKey(key);
    }
    std::fprintf(report, "reglink=%ld\n", status);
    code = 0;
  } else if (lstrcmpW(argv[1], L"fault") == 0) {
    g_faultReport = report;
    AddVectoredExceptionHandler(1, ReportFaultAndExit);
    volatile const int* unmapped = reinterpret_cast<const int*>(16);
    code = *unmapped;
  } else if (lstrcmpW(argv[1], L"restart") == 0) {
    std::fprintf(report, "restart=%d\n", RestartWindows(nullptr, -1, EWX_REBOOT));
    code = 0;
  }
  std::fclose(report);
  return code;
}
