#include "RunProgram.h"

#include <shellapi.h>

#include <memory>

#include "DiagnosticLog.h"
#include "Handles.h"
#include "OsVersion.h"
#include "SystemLibrary.h"
#include "TextLayer.h"

namespace {

// INVALID_HANDLE_VALUE keeps a failure apart from nullptr, which WaitAndClose returns after a
// finished wait. The exit code slot then carries the system error instead of a program's result.
HANDLE Fail(DWORD* exitCode, DWORD error) {
  Diag::Failure(L"starting the program", L"", error);
  if (exitCode) *exitCode = error;
  return INVALID_HANDLE_VALUE;
}

// GetProcessId is missing before XP SP1, so it is looked up when needed.
DWORD ProcessIdOf(HANDLE process) {
  using GetProcessIdFn = DWORD(WINAPI*)(HANDLE);
  auto getProcessId = LibraryEntry<GetProcessIdFn>(GetModuleHandleW(L"kernel32.dll"), "GetProcessId");
  return getProcessId ? getProcessId(process) : 0;
}

HANDLE WaitAndClose(HANDLE process, DWORD* exitCode) {
  // Takes ownership, so the handle is closed on return and callers must not use it again.
  UniqueHandle owned(process);
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  Diag::Line(L"The program ended with exit code %lu", static_cast<unsigned long>(code));
  if (exitCode) *exitCode = code;
  return nullptr;
}

HANDLE RunElevated(const wchar_t* commandLine, const RunProgramOptions& options, DWORD* exitCode,
                   DWORD* processId) {
  wchar_t program[MAX_PATH];
  const wchar_t* parameters = nullptr;
  if (!SplitCommandLine(commandLine, program, &parameters)) return Fail(exitCode, ERROR_INVALID_PARAMETER);
  if (!IsVistaOrLater()) return Fail(exitCode, ERROR_NOT_SUPPORTED);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The process id is read from the process handle, so asking for the id needs the handle even
  // without a wait.
  const bool wantsProcess = options.wait || processId;
  info.fMask = wantsProcess ? SEE_MASK_NOCLOSEPROCESS : 0;
  info.hwnd = options.owner;
  info.lpVerb = L"runas";
  info.lpFile = program;
  info.lpParameters = parameters;
  info.lpDirectory = options.workingFolder;
  info.nShow = SW_SHOWNORMAL;
  // Looked up at run time: the call exists only where elevation does.
  using ShellExecuteExFn = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
  auto shellExecuteEx = LibraryEntry<ShellExecuteExFn>(GetModuleHandleW(L"shell32.dll"), "ShellExecuteExW");
  if (!shellExecuteEx) return Fail(exitCode, ERROR_PROC_NOT_FOUND);
  if (!shellExecuteEx(&info) || reinterpret_cast<INT_PTR>(info.hInstApp) <= 32) {
    // Read before CloseHandle, which could overwrite the last error.
    const DWORD error = GetLastError();
    if (info.hProcess) CloseHandle(info.hProcess);
    return Fail(exitCode, error ? error : ERROR_ACCESS_DENIED);
  }
  if (processId && info.hProcess) *processId = ProcessIdOf(info.hProcess);
  if (options.wait && info.hProcess) return WaitAndClose(info.hProcess, exitCode);
  return info.hProcess;
}

}  // namespace

// Cuts the program off the front and leaves the rest untouched: "C:\My App\a.exe" /s in quotes
// gives C:\My App\a.exe and /s. The parameters point into commandLine rather than into a copy, so
// that string must outlive them; they are nullptr when only blanks follow.
bool SplitCommandLine(const wchar_t* commandLine, wchar_t (&program)[MAX_PATH], const wchar_t** parameters) {
  const wchar_t* p = commandLine;
  const wchar_t* start;
  const wchar_t* end;
  if (*p == L'"') {
    start = ++p;
    while (*p && *p != L'"') ++p;
    if (*p != L'"') return false;
    // The end stays on the closing quote, which keeps it out of the length, while p moves past it.
    end = p++;
  } else {
    start = p;
    while (*p && *p != L' ') ++p;
    end = p;
  }
  const size_t length = static_cast<size_t>(end - start);
  // At most 259 characters fit, because the terminator needs the last place.
  if (length >= MAX_PATH) return false;
  CopyMemory(program, start, length * sizeof(wchar_t));
  program[length] = L'\0';
  while (*p == L' ') ++p;
  *parameters = *p ? p : nullptr;
  return true;
}

HANDLE RunProgram(const wchar_t* commandLine, const RunProgramOptions& options, DWORD* exitCode,
                  HANDLE* primaryThread, DWORD* processId) {
  if (!commandLine) return Fail(exitCode, ERROR_INVALID_PARAMETER);
  Diag::Line(L"Running %s", commandLine);
  if (options.elevate && (IsLimitedToken() || !CanManageServices()))
    return RunElevated(commandLine, options, exitCode, processId);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = options.hidden ? SW_HIDE : SW_SHOW;
  DWORD flags = (Sys::IsNarrowPlatform() ? CREATE_NEW_CONSOLE : CREATE_SHARED_WOW_VDM) | options.extraCreationFlags;
  const bool asUser = options.userToken != nullptr;
  if (asUser) flags |= CREATE_SUSPENDED;

  // CreateProcess may write into the command line.
  const int length = lstrlenW(commandLine);
  std::unique_ptr<wchar_t[]> writable(new (std::nothrow) wchar_t[length + 1]);
  if (!writable) return Fail(exitCode, ERROR_NOT_ENOUGH_MEMORY);
  CopyMemory(writable.get(), commandLine, (length + 1) * sizeof(wchar_t));

  PROCESS_INFORMATION info{};
  if (!Sys::CreateProcessW(options.applicationName, writable.get(), nullptr, nullptr, FALSE, flags, nullptr, options.workingFolder,
                           &startup, &info))
    return Fail(exitCode, GetLastError());
  UniqueHandle process(info.hProcess), thread(info.hThread);

  if (asUser) {
    using SetThreadTokenFn = BOOL(WINAPI*)(PHANDLE, HANDLE);
    auto setThreadToken = LibraryEntry<SetThreadTokenFn>(GetModuleHandleW(L"advapi32.dll"), "SetThreadToken");
    HANDLE threadHandle = info.hThread;
    if (!setThreadToken || !setThreadToken(&threadHandle, options.userToken)) {
      const DWORD error = setThreadToken ? GetLastError() : ERROR_PROC_NOT_FOUND;
      TerminateThread(info.hThread, error);
      return Fail(exitCode, error);
    }
    if (!(options.extraCreationFlags & CREATE_SUSPENDED)) ResumeThread(info.hThread);
  }
  if (processId) *processId = info.dwProcessId;
  if (primaryThread) *primaryThread = thread.Release();
  if (options.wait) return WaitAndClose(process.Release(), exitCode);
  return process.Release();
}
