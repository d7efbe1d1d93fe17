/*
 * Drives small dialog pages and message boxes with a Robot and compares what the page logged, what
 * the robot wrote in its transcript and which actions it refused. Most tests queue steps with
 * Then, call StartInProcess, show the windows from the test's own thread and call Stop before
 * reading the robot's records. The two child-process tests call RunWatched instead, which covers
 * the whole run. RunPage is expected to return the id of the button that ended the page, or -2
 * when the page gave up. Steps form a queue, so their order has to follow the order of the
 * windows.
 */
#include <gtest/gtest.h>

#include "PngCheck.h"
#include "Robot.h"
#include "TestPages.h"
#include "TestSupport.h"

namespace {

// The lines of the transcript that start with prefix, in order.
std::vector<std::wstring> LinesStartingWith(const Robot& robot, const std::wstring& prefix) {
  std::vector<std::wstring> lines;
  // Searching backwards from position 0 can match only at the very start, so a prefix that turns
  // up later in a line does not count. The lines are kept whole, prefix included.
  for (const std::wstring& line : robot.Transcript())
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

// A COLORREF holds red in its lowest byte, while the pixels compared below hold it in the highest
// of three. Pure red, 0x0000FF as a COLORREF, becomes 0xFF0000.
uint32_t Rgb(COLORREF color) { return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color); }

// The last line gets its newline too, so every non-empty expected text must end in one; no lines
// at all give an empty string.
std::wstring Joined(const std::vector<std::wstring>& lines) {
  std::wstring all;
  for (const std::wstring& line : lines) all += line + L"\n";
  return all;
}

class RobotSteps : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so steps, rules and transcript start empty
  // every time and only the settle time has to be set.
  void SetUp() override { robot_.SetSettleTime(100); }
  std::string Transcript() const {
    // The named copy gives both iterators below the same string. Each wide character is simply
    // narrowed to a char, which is enough for the ASCII text these failure messages show.
    const std::wstring all = Joined(robot_.Transcript());
    return std::string(all.begin(), all.end());
  }
  Robot robot_;
};

}  // namespace

// Two queued steps name marker 1003. The first has its press refused, so the page stays open and
// the next plain dialog step is still expected to take it; compare the next test, where a press
// that did go through makes a page need "again".
TEST_F(RobotSteps, DriveAWizardInOrderAndRefuseADisabledButton) {
  robot_.Then(Step::Dialog(201).SetText(201, L"C:\\My Tools").Press(1));
  robot_.Then(Step::Dialog(1003).Press(1));  // Next stays disabled until the agreement is accepted
  robot_.Then(Step::Dialog(1003).Click(1003).Press(1));
  robot_.Then(Step::Dialog(1011).Select(1011, L"Beta").SelectIndex(1028, 1).Press(1));
  robot_.StartInProcess();
  PageLog destination, agreement, folder;
  // The page reads these settings while it runs, so they must be in place before RunPage. The
  // lists in particular need their items before the robot selects from them.
  agreement.enableNextWith = 1003;
  folder.afterShow = FillLists;
  EXPECT_EQ(RunPage(DestinationPage(), destination), 1);
  EXPECT_EQ(RunPage(AgreementPage(), agreement), 1);
  EXPECT_EQ(RunPage(FolderPage(), folder), 1);
  robot_.Stop();

  EXPECT_EQ(destination.finalState, L"201=C:\\My Tools;1=&Next >;2=Cancel");
  // The path has eleven characters, yet the dialog must see a single change.
  EXPECT_EQ(destination.Count(201, EN_CHANGE), 1) << "as one typed entry";
  EXPECT_EQ(agreement.Count(1003, BN_CLICKED), 1);
  // Each logged command is a pair of control id and notification code; the click on Next has to be
  // the last one the page received.
  EXPECT_EQ(agreement.commands.back(), std::make_pair(1, static_cast<int>(BN_CLICKED)));
  EXPECT_EQ(agreement.finalState, L"1003[x]=I &accept the Agreement.;1=&Next >;2=Cancel");
  EXPECT_EQ(folder.Count(1011, LBN_SELCHANGE), 1);
  EXPECT_EQ(folder.Count(1028, CBN_SELCHANGE), 1);
  // In a state text, entries are joined by semicolons, "[x]" or "[ ]" is a check mark, "!" marks a
  // disabled control and "{items}@n" gives a list with its selected index. Beta and index 1 both
  // show as @1; @-1 means nothing is selected.
  EXPECT_EQ(folder.finalState, L"1011{Alpha,Beta,Gamma}@1;1028{Red,Green}@1;1=&Next >;2=Cancel");

  // This must stop the test when it fails, because the next line reads element 0.
  ASSERT_EQ(robot_.Failures().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Failures()[0], L"dialog 1003: press 1 FAILED: control 1 is disabled");
  EXPECT_TRUE(robot_.PendingSteps().empty());
  // The agreement page is recorded once, as it was before the robot touched it.
  EXPECT_EQ(Joined(LinesStartingWith(robot_, L"shown: ")),
            L"shown: DIALOG|Quellsafe Setup|201=;1=&Next >;2=Cancel|||normal\n"
            L"shown: DIALOG|Quellsafe Setup|1003[ ]=I &accept the Agreement.;1!=&Next >;2=Cancel|||normal\n"
            L"shown: DIALOG|Quellsafe Setup|1011{Alpha,Beta,Gamma}@-1;1028{Red,Green}@0;1=&Next >;2=Cancel|||normal\n")
      << Transcript();
  // A refused press leaves just its FAILED line. The step that works reports the control after the
  // click, then the whole page's state as it stands before the press, then the press.
  EXPECT_EQ(Joined(LinesStartingWith(robot_, L"step: dialog 1003")),
            L"step: dialog 1003: press 1 FAILED: control 1 is disabled\n"
            L"step: dialog 1003: click 1003 -> 1003[x]=I &accept the Agreement.\n"
            L"step: dialog 1003: state 1003[x]=I &accept the Agreement.;1=&Next >;2=Cancel\n"
            L"step: dialog 1003: press 1\n")
      << Transcript();
}

// A page that stays after Next with a message box about the entry: the robot answers the box, and a step
// that says "again" takes the same page once more; one that does not leaves it alone.
TEST_F(RobotSteps, TakeThePageAgainAfterAMessageAboutItOnlyWhenTold) {
  // Both runs are alike up to the third step, so the differing result comes from the "again" mark
  // alone. Each run has its own Robot, which keeps the transcripts apart.
  for (const bool again : {true, false}) {
    Robot robot;
    robot.SetSettleTime(50);
    robot.Then(Step::Dialog(201).SetText(201, L"bad").Press(1));
    robot.Then(Step::MessageBox(L"Error", L"not valid").Press(IDOK));
    robot.Then((again ? Step::Again(201) : Step::Dialog(201)).SetText(201, L"good").Press(1));
    robot.StartInProcess();
    PageLog page;
    // Without this limit the second run would never finish, as nothing is left that would end the
    // page.
    page.giveUpMs = 1500;
    // Button 1 is refused until the edit holds exactly "good"; other ids may end the page at once.
    // The message box is modal, so this call does not return until the robot has answered it.
    page.mayEndWith = [](HWND dialog, int id) {
      wchar_t text[32] = {};
      GetDlgItemTextW(dialog, 201, text, 32);
      if (id != 1 || lstrcmpW(text, L"good") == 0) return true;
      MessageBoxW(dialog, L"The folder is not valid.", L"Error", MB_OK | MB_ICONSTOP);
      return false;
    };
    const INT_PTR result = RunPage(DestinationPage(), page);
    robot.Stop();
    const std::wstring transcript = Joined(robot.Transcript());
    EXPECT_TRUE(robot.Failures().empty()) << std::string(transcript.begin(), transcript.end());
    if (again) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(page.finalState, L"201=good;1=&Next >;2=Cancel");
      // The first click was turned down with the message box, the second ended the page.
      EXPECT_EQ(page.Count(1, BN_CLICKED), 2);
      // The page is recorded again when it is taken again, with the rejected "bad" still in the
      // edit because the record precedes the third step's typing.
      EXPECT_EQ(Joined(LinesStartingWith(robot, L"shown: ")),
                L"shown: DIALOG|Quellsafe Setup|201=;1=&Next >;2=Cancel|||normal\n"
                L"shown: MSGBOX|Error|The folder is not valid.|stop|OK|normal\n"
                L"shown: DIALOG|Quellsafe Setup|201=bad;1=&Next >;2=Cancel|||normal\n")
          << std::string(transcript.begin(), transcript.end());
    } else {
      EXPECT_EQ(result, -2) << "nobody took the page again";
      EXPECT_EQ(Joined(LinesStartingWith(robot, L"pending step: ")),
                L"pending step: dialog 201: set 201=good; press 1\n");
    }
  }
}

TEST_F(RobotSteps, KeysReachTheDialogManager) {
  // Each case pairs the keys with the button id that should end the page and the state it should
  // leave. Return reaches the default button 1, Escape gives 2, ALT+B clicks Browse by its
  // mnemonic, and ALT+A ticks the box without ending the page, so a Return has to follow.
  const struct {
    Step step;
    INT_PTR ends;
    const wchar_t* state;
  } kCases[] = {
      {Step::Dialog(201).Key(VK_RETURN), 1, L"201=;1003[ ]=&Accept;31=&Browse;1=OK;2=Cancel"},
      {Step::Dialog(201).Key(VK_ESCAPE), 2, L"201=;1003[ ]=&Accept;31=&Browse;1=OK;2=Cancel"},
      {Step::Dialog(201).Key('B', true), 31, L"201=;1003[ ]=&Accept;31=&Browse;1=OK;2=Cancel"},
      {Step::Dialog(201).Key('A', true).Key(VK_RETURN), 1, L"201=;1003[x]=&Accept;31=&Browse;1=OK;2=Cancel"},
      {Step::Dialog(201).Key(VK_TAB).Key(VK_SPACE).Key(VK_RETURN), 1, L"201=;1003[x]=&Accept;31=&Browse;1=OK;2=Cancel"},
  };
  // The order of the Add calls is the tab order. The edit comes first and the check box second,
  // which is why a single Tab followed by Space ticks 1003 in the last case.
  DialogTemplate page(L"Keys", 220, 80);
  page.Add(L"Edit", L"", 201, 7, 7, 150, 12, kEdit)
      .Add(L"Button", L"&Accept", 1003, 7, 25, 100, 10, kCheck)
      .Add(L"Button", L"&Browse", 31, 40, 60, 50, 14, kPush)
      .Add(L"Button", L"OK", 1, 100, 60, 50, 14, kDefault)
      .Add(L"Button", L"Cancel", 2, 160, 60, 50, 14, kPush);
  for (const auto& c : kCases) {
    Robot robot;
    robot.SetSettleTime(50);
    robot.Then(c.step);
    robot.StartInProcess();
    PageLog log;
    EXPECT_EQ(RunPage(page, log), c.ends) << c.step.Describe();
    EXPECT_EQ(log.finalState, c.state) << c.step.Describe();
    robot.Stop();
    const std::wstring steps = Joined(LinesStartingWith(robot, L"step: "));
    // The page's end and state do not tell how a key arrived, so the transcript is searched for
    // the mark of a posted one.
    EXPECT_EQ(steps.find(L"(posted)"), std::wstring::npos)
        << "typed, not posted: " << std::string(steps.begin(), steps.end());
  }
}

TEST_F(RobotSteps, MessageBoxStepsGoByTitleAndTextElseTheStandingRulesAnswer) {
  robot_.AnswerWith(L"Other", IDCANCEL);
  // Title and text must both fit. The first box below has the right title but no "abort" in its
  // text, so this step stays queued and takes the second box.
  robot_.Then(Step::MessageBox(L"Question", L"abort").Press(IDNO));
  robot_.Then(Step::MessageBox(L"Question", L"never shown").Press(IDNO));
  robot_.StartInProcess();
  // Not the next step's text: the default answer.
  EXPECT_EQ(MessageBoxW(nullptr, L"Continue?", L"Question", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, L"Shall setup abort?", L"Question", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, L"Go on?", L"Other question", MB_OKCANCEL), IDCANCEL);
  robot_.Stop();
  // Only the answer given by a queued step gets a step line; those from the default and from the
  // standing rule do not. The 7 is IDNO.
  EXPECT_EQ(Joined(LinesStartingWith(robot_, L"step: ")), L"step: msgbox Question: press 7\n") << Transcript();
  EXPECT_EQ(Joined(LinesStartingWith(robot_, L"pending step: ")),
            L"pending step: msgbox Question/never shown: press 7\n");
}

TEST_F(RobotSteps, ADialogNoStepOrRuleFitsIsRecordedOnceAndLeftAlone) {
  robot_.Then(Step::Dialog(888).Press(1));
  robot_.StartInProcess();
  PageLog log;
  log.giveUpMs = 1000;
  // The text changes after the page is shown, yet the record must already contain it: the robot is
  // to wait until the window has settled before writing down its state.
  log.afterShow = [](HWND page) { SetDlgItemTextW(page, 201, L"filled in late"); };
  EXPECT_EQ(RunPage(DestinationPage(), log), -2);
  robot_.Stop();
  // The whole transcript is compared, so a second record of the same page or an attempted step
  // would fail the test.
  EXPECT_EQ(Joined(robot_.Transcript()),
            L"shown: DIALOG|Quellsafe Setup|201=filled in late;1=&Next >;2=Cancel|||normal\n"
            L"pending step: dialog 888: press 1\n");
}

TEST_F(RobotSteps, StandingRulePressesOnceOnADialogWithItsMarker) {
  robot_.PressOnDialog(201, 2);
  robot_.StartInProcess();
  PageLog log;
  EXPECT_EQ(RunPage(DestinationPage(), log), 2);
  robot_.Stop();
  // One record shows that the rule did not take the dialog a second time; the check also guards
  // the index below.
  ASSERT_EQ(robot_.Shown().size(), 1u);
  EXPECT_EQ(robot_.Shown()[0].kind, L"DIALOG");
}

TEST_F(RobotSteps, ScreenshotsShowTheWindowsAsOnScreen) {
  ScratchFolder folder;
  robot_.CaptureTo(folder.Path() + L"shots");
  robot_.Then(Step::Dialog(500).Press(2));
  robot_.StartInProcess();
  DialogTemplate page(L"Picture", 160, 60);
  page.Add(L"Static", L"", 500, 20, 10, 40, 20, SS_BLACKRECT).Add(L"Button", L"Cancel", 2, 100, 40, 50, 14, kPush);
  PageLog log;
  HWND shown = nullptr;
  RECT blackRect{};
  // The rectangle has to be read while the dialog exists, since its windows are gone once RunPage
  // returns.
  log.afterShow = [&](HWND dialog) {
    shown = dialog;
    GetWindowRect(GetDlgItem(dialog, 500), &blackRect);
  };
  EXPECT_EQ(RunPage(page, log), 2);
  // No step or rule fits this box, so the default answer closes it. Its title ends in a question
  // mark, which a Windows file name cannot contain; the expected file name below leaves it out.
  MessageBoxW(nullptr, L"Shall setup abort?", L"Question?", MB_YESNO);
  robot_.Stop();

  ASSERT_EQ(robot_.Shown().size(), 2u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].screenshot, L"01-dialog-500.png");
  EXPECT_EQ(robot_.Shown()[1].screenshot, L"02-msgbox-Question.png");
  PngImage image;
  std::string error;
  ASSERT_TRUE(ReadStoredPng(ReadWholeFile(folder.Path() + L"shots\\01-dialog-500.png"), image, error)) << error;
  // The picture must cover the whole window with its frame, not just the client area. The pixel
  // positions below count from the window's corner and rely on this.
  EXPECT_EQ(image.width, log.windowRect.right - log.windowRect.left);
  EXPECT_EQ(image.height, log.windowRect.bottom - log.windowRect.top);
  // The black rectangle is where the dialog shows it, and the caption above the client area is drawn.
  const int blackX = (blackRect.left + blackRect.right) / 2 - log.windowRect.left;
  // Screen positions less the window's corner give picture positions: a rectangle from 140 to 220
  // in a window that starts at 100 has its middle at 180 - 100 = 80. Pixels are stored row by row,
  // hence y * width + x.
  const int blackY = (blackRect.top + blackRect.bottom) / 2 - log.windowRect.top;
  // (Windows paints SS_BLACKRECT in the window frame colour, Wine in the dark shadow colour.)
  const uint32_t black = image.pixels[blackY * image.width + blackX];
  EXPECT_TRUE(black == Rgb(GetSysColor(COLOR_WINDOWFRAME)) || black == Rgb(GetSysColor(COLOR_3DDKSHADOW))) << black;
  // Half a caption height below the top frame lies inside the title bar. A picture without a drawn
  // caption could show the plain dialog colour there.
  const int captionY = GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  EXPECT_NE(image.pixels[captionY * image.width + image.width / 2], Rgb(GetSysColor(COLOR_BTNFACE)));
  ASSERT_TRUE(ReadStoredPng(ReadWholeFile(folder.Path() + L"shots\\02-msgbox-Question.png"), image, error)) << error;
  EXPECT_GT(image.width, 50);
}

// Each entry tells its dialog of the change once, as a person's typing or click would.
TEST_F(RobotSteps, EntriesNotifyTheirDialogLikeTyping) {
  DialogTemplate page(L"Entries", 220, 100);
  // The controls cover different kinds of entry: a single-line edit, a multi-line edit, a combo
  // box with an edit part (CBS_DROPDOWN) that can be typed into, and a list box that lacks
  // LBS_NOTIFY.
  page.Add(L"Edit", L"", 201, 7, 7, 100, 12, kEdit)
      .Add(L"Edit", L"", 202, 7, 22, 100, 30, kEdit | ES_MULTILINE)
      .Add(L"ComboBox", L"", 1028, 115, 7, 95, 60, CBS_DROPDOWN | WS_TABSTOP)
      .Add(L"ListBox", L"", 1011, 115, 30, 95, 30, WS_BORDER | WS_TABSTOP)
      .Add(L"Button", L"Cancel", 2, 160, 80, 50, 14, kPush);
  robot_.Then(Step::Dialog(201)
                  .SetText(201, L"one")
                  .SetText(202, L"two")
                  .SetText(1028, L"three")
                  .Select(1011, L"Beta")
                  .Press(2));
  robot_.StartInProcess();
  PageLog log;
  log.afterShow = FillLists;
  EXPECT_EQ(RunPage(page, log), 2);
  robot_.Stop();
  EXPECT_EQ(log.Count(201, EN_CHANGE), 1);
  EXPECT_EQ(log.Count(202, EN_CHANGE), 1);
  EXPECT_EQ(log.Count(1028, CBN_EDITCHANGE), 1);
  EXPECT_EQ(log.Count(1011, LBN_SELCHANGE), 0) << "a list box without LBS_NOTIFY keeps quiet";
  // The combo box shows its list selection and its typed text side by side, @0 and "three". The
  // list box did change to @1, although it sent no notification.
  EXPECT_EQ(log.finalState, L"201=one;202=two;1028{Red,Green}@0=three;1011{Alpha,Beta,Gamma}@1;2=Cancel");
  EXPECT_TRUE(robot_.Failures().empty()) << Transcript();
}

TEST_F(RobotSteps, RefusalsSayWhyAndTheStepGoesOn) {
  DialogTemplate page(L"Refusals", 220, 100);
  page.Add(L"Static", L"Label", 300, 7, 7, 60, 8, kStatic)
      .Add(L"Edit", L"", 202, 7, 20, 100, 12, kEdit | ES_READONLY)
      .Add(L"ListBox", L"", 1011, 115, 7, 95, 40, WS_BORDER)
      .Add(L"ComboBox", L"", 1028, 115, 50, 95, 60, CBS_DROPDOWNLIST)
      .Add(L"Button", L"Hidden", 32, 7, 40, 50, 14, kPush)
      .Add(L"Button", L"&Later", 1004, 7, 60, 60, 10, kCheck | WS_DISABLED)
      .Add(L"Button", L"Cancel", 2, 160, 80, 50, 14, kPush);
  // Nine of these ten actions must be refused, and only the last ends the page. "beta" differs
  // from the item "Beta" in case, and index 2 is one past the end of the two combo box items.
  robot_.Then(Step::Dialog(300)
                  .SetText(300, L"x")
                  .SetText(202, L"x")
                  .SetText(1028, L"x")
                  .Select(1011, L"beta")
                  .SelectIndex(1028, 2)
                  .Click(32)
                  .Click(1004)
                  .Click(300)
                  .Press(999)
                  .Press(2));
  robot_.StartInProcess();
  PageLog log;
  // The lists are filled first so that the two select actions fail for want of a matching item and
  // not because the lists are empty.
  log.afterShow = [](HWND dialog) {
    FillLists(dialog);
    ShowWindow(GetDlgItem(dialog, 32), SW_HIDE);
  };
  EXPECT_EQ(RunPage(page, log), 2);
  robot_.Stop();
  const std::vector<std::wstring> expected = {
      L"dialog 300: set 300=x FAILED: control 300 is a Static, not an edit",
      L"dialog 300: set 202=x FAILED: control 202 is read-only",
      L"dialog 300: set 1028=x FAILED: control 1028 is a ComboBox, not an edit",
      L"dialog 300: select 1011=beta FAILED: no such item among 3",
      L"dialog 300: select 1028#2 FAILED: no such item among 2",
      L"dialog 300: click 32 FAILED: control 32 is hidden",
      L"dialog 300: click 1004 FAILED: control 1004 is disabled",
      L"dialog 300: click 300 FAILED: control 300 is not a button",
      L"dialog 300: press 999 FAILED: no control 999",
  };
  // Comparing the whole list also checks that refusals are kept in the order of the actions.
  EXPECT_EQ(robot_.Failures(), expected) << Transcript();
  // Nothing changed, nothing was clicked.
  EXPECT_EQ(log.finalState, L"300=Label;202=;1011{Alpha,Beta,Gamma}@-1;1028{Red,Green}@0;1004![ ]=&Later;2=Cancel");
  EXPECT_EQ(log.Count(32, BN_CLICKED) + log.Count(1004, BN_CLICKED) + log.Count(999, BN_CLICKED), 0);
}

// The same wizard in another process: the robot reads its lists and types into it across the process border.
TEST_F(RobotSteps, DriveAWizardInAnotherProcess) {
  ScratchFolder folder;
  const std::wstring report = folder.Path() + L"report.txt";
  // The child shows the wizard only when it gets exactly the option and one report path. The
  // quotes keep a path with spaces in one piece.
  const std::wstring child =
      L"\"" + BesideThisProgram(L"robot_tests.exe") + L"\" " + kWizardOption + L" \"" + report + L"\"";
  robot_.Then(Step::Dialog(201).SetText(201, L"C:\\My Tools").Key(VK_RETURN));
  // This single step goes on after its refused press: ALT+A ticks the agreement, which enables
  // Next, and Return then presses it.
  robot_.Then(Step::Dialog(1003).Press(1).Key('A', true).Key(VK_RETURN));
  robot_.Then(Step::Dialog(1011).Select(1011, L"Gamma").Select(1028, L"Green").Press(1));
  EXPECT_EQ(RunWatched(child, robot_), 0) << Transcript();
  const std::vector<BYTE> bytes = ReadWholeFile(report);
  // The report is read as raw wide characters, one line per page: the result that ended it, then
  // its final state.
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)),
            L"1 201=C:\\My Tools;1=&Next >;2=Cancel\n"
            L"1 1003[x]=I &accept the Agreement.;1=&Next >;2=Cancel\n"
            L"1 1011{Alpha,Beta,Gamma}@2;1028{Red,Green}@1;1=&Next >;2=Cancel\n");
  EXPECT_EQ(robot_.Failures(), std::vector<std::wstring>{L"dialog 1003: press 1 FAILED: control 1 is disabled"});
  EXPECT_EQ(Joined(LinesStartingWith(robot_, L"shown: ")),
            L"shown: DIALOG|Quellsafe Setup|201=;1=&Next >;2=Cancel|||normal\n"
            L"shown: DIALOG|Quellsafe Setup|1003[ ]=I &accept the Agreement.;1!=&Next >;2=Cancel|||normal\n"
            L"shown: DIALOG|Quellsafe Setup|1011{Alpha,Beta,Gamma}@-1;1028{Red,Green}@0;1=&Next >;2=Cancel|||normal\n");
}

// A page no step fits: the watch times out, ends the program and names the step it waited for.
TEST_F(RobotSteps, ATimeOutNamesThePendingStep) {
  ScratchFolder folder;
  const std::wstring child =
      L"\"" + BesideThisProgram(L"robot_tests.exe") + L"\" " + kWizardOption + L" \"" + folder.Path() + L"report.txt\"";
  robot_.Then(Step::Dialog(888).Press(1));
  robot_.Then(Step::MessageBox(L"Done").Press(1));
  // The limit is in milliseconds. Dialog 888 never appears, so the child must be ended and -1
  // returned, with both queued steps listed in their order.
  EXPECT_EQ(RunWatched(child, robot_, 1000), -1);
  EXPECT_EQ(Joined(LinesStartingWith(robot_, L"pending step: ")),
            L"pending step: dialog 888: press 1\npending step: msgbox Done: press 1\n");
}
