// qsrobot [--press MARKER:BUTTON | --answer TITLE:BUTTON]... "<program>" [arguments...]: runs a program, answers
// what it shows, prints one line per window shown and the exit code. --press clicks BUTTON on each dialog that
// has control MARKER; --answer presses BUTTON on message boxes whose title contains TITLE.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "Robot.h"

int wmain(int argc, wchar_t** argv) {
  Robot robot;
  int first = 1;
  while (first + 1 < argc && lstrcmpW(argv[first], L"--answer") == 0) {
    const std::wstring rule = argv[first + 1];
    const size_t colon = rule.rfind(L':');
    if (colon == std::wstring::npos) {
      std::fprintf(stderr, "qsrobot: --answer wants TITLE:BUTTON\n");
      return 2;
    }
    robot.AnswerWith(rule.substr(0, colon), _wtoi(rule.c_str() + colon + 1));
    first += 2;
  }
  while (first + 1 < argc && lstrcmpW(argv[first], L"--press") == 0) {
    int marker = 0, button = 0;
    if (swscanf(argv[first + 1], L"%d:%d", &marker, &button) != 2) {
      std::fprintf(stderr, "qsrobot: --press wants MARKER:BUTTON\n");
      return 2;
    }
    robot.PressOnDialog(marker, button);
    first += 2;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: qsrobot [--press MARKER:BUTTON]... <program> [arguments...]\n");
    return 2;
  }
  std::wstring commandLine = L"\"" + std::wstring(argv[first]) + L"\"";
  for (int i = first + 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    const bool quote = argument.find(L' ') != std::wstring::npos;
    commandLine += quote ? L" \"" + argument + L"\"" : L" " + argument;
  }
  const int code = RunWatched(commandLine, robot, 600000);
  for (const ShownWindow& shown : robot.Shown()) {
    char line[16384];
    WideCharToMultiByte(CP_UTF8, 0, shown.Describe().c_str(), -1, line, sizeof line, nullptr, nullptr);
    std::printf("shown: %s\n", line);
  }
  std::printf("exit code: %d\n", code);
  return code < 0 ? 1 : 0;
}
