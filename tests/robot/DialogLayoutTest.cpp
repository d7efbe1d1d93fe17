#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "DialogLayout.h"
#include "Robot.h"
#include "TestPages.h"
#include "TestSupport.h"

namespace {

INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A modeless dialog on screen for the length of a test.
class ShownDialog {
 public:
  explicit ShownDialog(const DialogTemplate& page)
      : window_(CreateDialogIndirectParamW(GetModuleHandleW(nullptr), page.Get(), nullptr, QuietProc, 0)) {
    ShowWindow(window_, SW_SHOWNA);
  }
  ~ShownDialog() { DestroyWindow(window_); }
  ShownDialog(const ShownDialog&) = delete;
  ShownDialog& operator=(const ShownDialog&) = delete;
  HWND Get() const { return window_; }

 private:
  HWND window_;
};

// Roughly the agreement and destination pages: a group box around its controls, an etched line the buttons
// touch, a long path shortened by its static, a wrapped paragraph with room for its lines.
DialogTemplate CleanPage() {
  DialogTemplate page(L"Clean", 240, 140);
  page.Add(L"Static",
           L"Setup will install the program in the following folder. To install to a different folder, "
           L"click Browse.",
           202, 7, 7, 226, 24, SS_LEFT | SS_NOPREFIX)
      .Add(L"Button", L"Destination Folder", 0xFFFF, 7, 34, 226, 34, BS_GROUPBOX)
      .Add(L"Edit", L"", 201, 14, 47, 150, 14, WS_BORDER | ES_AUTOHSCROLL)
      .Add(L"Button", L"B&rowse...", 31, 170, 47, 56, 14, BS_PUSHBUTTON)
      .Add(L"Static", L"C:\\Program Files\\Tarvel\\Quellsafe\\A very long folder name\\Another\\file.dll", 1002, 7, 74,
           100, 9, SS_LEFT | SS_PATHELLIPSIS | SS_NOPREFIX)
      .Add(L"Button", L"I &accept the Agreement.", 1003, 7, 88, 120, 10, BS_AUTOCHECKBOX)
      .Add(L"Static", L"", 1302, 0, 114, 240, 1, SS_ETCHEDHORZ)
      .Add(L"Button", L"&Next >", 1, 120, 114, 52, 14, BS_DEFPUSHBUTTON)
      .Add(L"Button", L"Cancel", 2, 181, 120, 52, 14, BS_PUSHBUTTON);
  return page;
}

// Each control here is wrong in one way.
DialogTemplate FaultyPage() {
  DialogTemplate page(L"Faulty", 200, 120);
  page.Add(L"Button", L"I &accept the Agreement.", 1003, 7, 7, 60, 10, BS_AUTOCHECKBOX)
      .Add(L"Edit", L"", 201, 7, 30, 80, 12, WS_BORDER)
      .Add(L"Edit", L"", 202, 60, 35, 80, 12, WS_BORDER)
      .Add(L"Static", L"A paragraph far too long for the one line of room it was given here.", 204, 7, 55, 100, 8,
           SS_LEFT)
      .Add(L"Button", L"B&rowse for another folder...", 31, 7, 95, 40, 14, BS_PUSHBUTTON)
      .Add(L"Button", L"Cancel", 3, 170, 95, 50, 14, BS_PUSHBUTTON);
  return page;
}

std::wstring Joined(const std::vector<std::wstring>& lines) {
  std::wstring all;
  for (const std::wstring& line : lines) all += line + L"\n";
  return all;
}

bool AnyMatches(const std::vector<std::wstring>& lines, const wchar_t* pattern) {
  const std::wregex expression(pattern);
  for (const std::wstring& line : lines)
    if (std::regex_match(line, expression)) return true;
  return false;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

TEST(DialogLayout, ACleanDialogHasNoProblems) {
  ShownDialog dialog(CleanPage());
  EXPECT_EQ(Joined(CheckDialogLayout(dialog.Get())), L"");
}

TEST(DialogLayout, ClippedTextOverlapsAndStrayControlsAreNamed) {
  ShownDialog dialog(FaultyPage());
  const std::vector<std::wstring> problems = CheckDialogLayout(dialog.Get());
  const wchar_t* kExpected[] = {
      LR"(control 3 reaches outside the dialog: \d+,\d+ to \d+,\d+ in 0,0 to \d+,\d+)",
      LR"(controls 201 and 202 overlap by \d+x\d+ px)",
      LR"(control 1003 text "I &accept the Agreement\." needs \d+x\d+ px, has \d+x\d+)",
      LR"(control 204 text "A paragraph far too long .*" needs \d+x\d+ px, has \d+x\d+)",
      LR"(control 31 text "B&rowse for another folder\.\.\." needs \d+x\d+ px, has \d+x\d+)",
  };
  for (const wchar_t* pattern : kExpected)
    EXPECT_TRUE(AnyMatches(problems, pattern)) << Narrow(pattern) << "\nin:\n" << Narrow(Joined(problems));
  EXPECT_EQ(problems.size(), std::size(kExpected)) << Narrow(Joined(problems));
}

TEST(DialogLayout, TextIsMeasuredInTheFontAskedFor) {
  ShownDialog dialog(CleanPage());
  std::unique_ptr<std::remove_pointer_t<HFONT>, decltype(&DeleteObject)> large(
      CreateFontW(-40, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"), &DeleteObject);
  HFONT font = large.get();
  const std::vector<std::wstring> problems = CheckDialogLayout(dialog.Get(), [font](HWND) { return font; });
  EXPECT_TRUE(AnyMatches(problems, LR"(control 1003 text .* needs \d+x\d+ px, has \d+x\d+)"))
      << Narrow(Joined(problems));
  EXPECT_TRUE(AnyMatches(problems, LR"(control 1 text "&Next >" needs .*)")) << Narrow(Joined(problems));
}

TEST(DialogLayout, TheRobotChecksEachDialogItRecords) {
  Robot robot;
  robot.SetSettleTime(50);
  robot.CheckLayouts();
  robot.Then(Step::Dialog(1003).Press(3));
  robot.StartInProcess();
  PageLog log;
  EXPECT_EQ(RunPage(FaultyPage(), log), 3);
  robot.Stop();
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(robot.Shown()[0].layoutProblems.size(), 5u) << Narrow(Joined(robot.Transcript()));
  std::vector<std::wstring> layoutLines;
  for (const std::wstring& line : robot.Transcript())
    if (line.rfind(L"layout: ", 0) == 0) layoutLines.push_back(line.substr(8));
  EXPECT_EQ(layoutLines, robot.Shown()[0].layoutProblems);
}

namespace {

// A window class that paints nothing: the dialog's background shows where it is.
LRESULT CALLBACK PaintsNothing(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// The pictures show what a person sees: a control the page has that is not drawn is a problem of the page, and
// the controls that are drawn are not named.
TEST(DialogLayout, TheRobotNamesAControlThatIsNotDrawn) {
  WNDCLASSW blank{};
  blank.lpfnWndProc = PaintsNothing;
  blank.hInstance = GetModuleHandleW(nullptr);
  blank.lpszClassName = L"QsPaintsNothing";
  RegisterClassW(&blank);
  DialogTemplate page = CleanPage();
  page.Add(L"QsPaintsNothing", L"", 77, 140, 88, 40, 14);
  ScratchFolder pictures;
  Robot robot;
  robot.SetSettleTime(50);
  robot.CheckLayouts();
  robot.CaptureTo(pictures.Path());
  robot.SetDrawWait(3000);  // the one control never shows: what it costs is this wait
  robot.Then(Step::Dialog(1003).Press(2));
  robot.StartInProcess();
  PageLog log;
  log.giveUpMs = 120000;  // the robot waits for the control to show before it names it
  EXPECT_EQ(RunPage(page, log), 2);
  robot.Stop();
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(Joined(robot.Shown()[0].layoutProblems), L"control 77 (QsPaintsNothing \"\") is not drawn\n");
  EXPECT_FALSE(robot.Shown()[0].screenshot.empty());
}
