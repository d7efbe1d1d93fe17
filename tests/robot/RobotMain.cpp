// qsrobot [options] "<program>" [arguments...]: runs a program, answers what it shows, prints one line per
// window shown (and per step taken) and the exit code. Options come before the program, in any order:
//   --answer TITLE:BUTTON   press BUTTON on message boxes whose title contains TITLE
//   --press MARKER:BUTTON   click BUTTON on each dialog that has control MARKER
//   --step STEP             queue a step; repeated --step options are taken in the order given:
//       'dialog 104: click 1003; press 1'          check box 1003, then Next, on the dialog with control 104
//       'dialog 101: set 201=C:\My Tools; press 1'  type into edit 201
//       'dialog 105: select 1011=Accessories'      list or combo box item by text ('select 1011#2': by index,
//                                                  also of a list view)
//       'dialog 1000: key RETURN'                  a key (RETURN, ESCAPE, TAB, SPACE, F1.., A, ALT+N, ...)
//       'dialog 129: wait 500; press 2'            wait in milliseconds
//       'msgbox Question: press 6'                 a message box whose title contains "Question"
//       'msgbox Quellsafe Setup/abort: press 7'    ... and whose text contains "abort"
//     A disabled or hidden button is not pressed: the step reports FAILED instead. In texts ";;" stands for
//     ";", and in a msgbox title or text "::" for ":" and "//" for "/".
//   --capture FOLDER        save a PNG of each dialog and message box there before acting on it
//   --check-layout FACE:POINTS  check each dialog's layout, measuring text in this font ("MS Shell Dlg:8")
//   --timeout SECONDS       end the program after this long (default 600)
// Output, in the order things happened:
//   shown: KIND|title|text|icon|buttons|topmost     a window the robot saw (DIALOG text: its controls' state);
//                                                  "|mirrored" follows for a right-to-left window
//   screenshot: 03-dialog-101.png                   the PNG saved for it
//   layout: control 1003 text "..." needs 140x13 px, has 120x13
//   step: dialog 104: click 1003 -> 1003[x]=I &accept the Agreement.
//   step: dialog 104: press 1 FAILED: control 1 is disabled
//   pending step: dialog 105: press 1                steps never taken (on time-out: the one waited for first)
//   exit code: N                                     the program's exit code, -1 when it did not start or
//                                                    timed out; qsrobot itself then exits with 1
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "Robot.h"
#include "Step.h"
#include "WindowCapture.h"

namespace {

const char kUsage[] =
    "usage: qsrobot [--answer TITLE:BUTTON] [--press MARKER:BUTTON] [--step STEP]... [--capture FOLDER]\n"
    "               [--check-layout FACE:POINTS] [--timeout SECONDS] <program> [arguments...]\n"
    "  STEP: 'dialog MARKER: ACTION; ACTION...' or 'msgbox TITLE[/TEXT]: press BUTTON'\n"
    "  ACTION: set ID=TEXT | click ID | select ID=TEXT | select ID#INDEX | press ID | key KEY | wait MS\n"
    "  KEY: RETURN, ESCAPE, TAB, SPACE, UP, DOWN, LEFT, RIGHT, HOME, END, DELETE, BACK, F1..F12, A..Z, 0..9,\n"
    "       ALT+<key>\n";

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return "";
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

int Fail(const std::wstring& message) {
  std::fprintf(stderr, "qsrobot: %s\n%s", Utf8(message).c_str(), kUsage);
  return 2;
}

bool ParseWhole(const std::wstring& text, int& value) {
  wchar_t* end = nullptr;
  const long number = std::wcstol(text.c_str(), &end, 10);
  if (text.empty() || *end != L'\0') return false;
  value = static_cast<int>(number);
  return true;
}

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// "FACE:POINTS" as a dialog template would make it.
FontHandle MakeFont(const std::wstring& faceAndPoints) {
  const size_t colon = faceAndPoints.rfind(L':');
  int points = 0;
  if (colon == std::wstring::npos || colon == 0 || !ParseWhole(faceAndPoints.substr(colon + 1), points) || points <= 0)
    return nullptr;
  HDC screen = GetDC(nullptr);
  const int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  return FontHandle(CreateFontW(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                faceAndPoints.substr(0, colon).c_str()));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Robot robot;
  int timeoutSeconds = 600;
  std::wstring captureFolder;
  FontHandle layoutFont;
  int first = 1;
  while (first < argc && std::wcsncmp(argv[first], L"--", 2) == 0) {
    const std::wstring option = argv[first];
    if (first + 1 >= argc) return Fail(option + L" wants a value");
    const std::wstring value = argv[first + 1];
    first += 2;
    if (option == L"--answer") {
      const size_t colon = value.rfind(L':');
      int button = 0;
      if (colon == std::wstring::npos || !ParseWhole(value.substr(colon + 1), button))
        return Fail(L"--answer wants TITLE:BUTTON");
      robot.AnswerWith(value.substr(0, colon), button);
    } else if (option == L"--press") {
      int marker = 0, button = 0;
      const size_t colon = value.find(L':');
      if (colon == std::wstring::npos || !ParseWhole(value.substr(0, colon), marker) ||
          !ParseWhole(value.substr(colon + 1), button))
        return Fail(L"--press wants MARKER:BUTTON");
      robot.PressOnDialog(marker, button);
    } else if (option == L"--step") {
      Step step;
      std::wstring error;
      if (!ParseStep(value, step, error)) return Fail(L"--step: " + error);
      robot.Then(step);
    } else if (option == L"--capture") {
      captureFolder = value;
    } else if (option == L"--check-layout") {
      layoutFont = MakeFont(value);
      if (!layoutFont) return Fail(L"--check-layout wants FACE:POINTS, e.g. \"MS Shell Dlg:8\"");
      HFONT font = layoutFont.get();
      robot.CheckLayouts([font](HWND) { return font; });
    } else if (option == L"--timeout") {
      if (!ParseWhole(value, timeoutSeconds) || timeoutSeconds <= 0) return Fail(L"--timeout wants seconds");
    } else {
      return Fail(L"unknown option " + option);
    }
  }
  if (argc <= first) return Fail(L"no program to run");

  std::wstring commandLine = L"\"" + std::wstring(argv[first]) + L"\"";
  for (int i = first + 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    const bool quote = argument.find(L' ') != std::wstring::npos;
    commandLine += quote ? L" \"" + argument + L"\"" : L" " + argument;
  }
  int code = -1;
  {
    // Screenshots show the frames only when Wine draws them, which the program must know as it starts.
    std::unique_ptr<WineUnmanagedWindows> frames;
    if (!captureFolder.empty()) {
      frames = std::make_unique<WineUnmanagedWindows>();
      robot.CaptureTo(captureFolder);
    }
    code = RunWatched(commandLine, robot, static_cast<DWORD>(timeoutSeconds) * 1000);
  }
  for (const std::wstring& line : robot.Transcript()) std::printf("%s\n", Utf8(line).c_str());
  std::printf("exit code: %d\n", code);
  return code < 0 ? 1 : 0;
}
