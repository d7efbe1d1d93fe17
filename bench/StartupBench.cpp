// The start-up benchmark's program: starts another program again and again and measures, each time, how long
// it takes from process creation to the first visible dialog box of that process; then ends the process.
//   qsstartbench <runs> <program> [arguments...]
// Prints one line per run, "run N: T us, cpu C us" (C: the processor time the program had used by then, which other
// work on the machine changes far less than the wall time), and exits with 0 when every run showed a dialog within
// 60 s.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "foundation/Handles.h"

namespace {

struct Search {
  DWORD processId;
  bool found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t className[16];
  if (GetClassNameW(window, className, 16) && wcscmp(className, L"#32770") == 0) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

std::wstring Quoted(const wchar_t* text) {
  std::wstring out = L"\"";
  out += text;
  out += L"\"";
  return out;
}

// The processor time (user and kernel) the process has used, in microseconds.
long long ProcessorMicros(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
  const auto micros = [](const FILETIME& time) {
    return static_cast<long long>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 10);
  };
  return micros(kernel) + micros(user);
}

// Microseconds until the program's first dialog, or -1; `cpu` gets the processor time used by then.
long long TimeToFirstDialog(const std::wstring& commandLine, long long& cpu) {
  cpu = -1;
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring writable = commandLine;
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return -1;
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  long long result = -1;
  const DWORD deadline = GetTickCount() + 60000;
  while (GetTickCount() < deadline) {
    Search search{process.dwProcessId, false};
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      QueryPerformanceCounter(&now);
      result = (now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart;
      cpu = ProcessorMicros(process.hProcess);
      break;
    }
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 10000);
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qsstartbench <runs> <program> [arguments...]\n");
    return 2;
  }
  const int runs = _wtoi(argv[1]);
  std::wstring commandLine = Quoted(argv[2]);
  for (int i = 3; i < argc; ++i) commandLine += L" " + Quoted(argv[i]);
  int failures = 0;
  for (int run = 1; run <= runs; ++run) {
    long long cpu = -1;
    const long long micros = TimeToFirstDialog(commandLine, cpu);
    if (micros < 0) ++failures;
    std::printf("run %d: %lld us, cpu %lld us\n", run, micros, cpu);
    std::fflush(stdout);
  }
  return failures == 0 ? 0 : 1;
}
