// qsrobot "<program>" [arguments...]: runs a program, answers what it shows, prints one line per
// window shown and the exit code.
#include <windows.h>

#include <cstdio>
#include <string>

#include "Robot.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qsrobot <program> [arguments...]\n");
    return 2;
  }
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
  for (int i = 2; i < argc; ++i) {
    const std::wstring argument = argv[i];
    const bool quote = argument.find(L' ') != std::wstring::npos;
    commandLine += quote ? L" \"" + argument + L"\"" : L" " + argument;
  }
  Robot robot;
  const int code = RunWatched(commandLine, robot, 600000);
  for (const ShownWindow& shown : robot.Shown()) {
    char line[16384];
    WideCharToMultiByte(CP_UTF8, 0, shown.Describe().c_str(), -1, line, sizeof line, nullptr, nullptr);
    std::printf("shown: %s\n", line);
  }
  std::printf("exit code: %d\n", code);
  return code < 0 ? 1 : 0;
}
