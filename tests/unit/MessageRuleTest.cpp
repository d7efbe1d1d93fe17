// Which runs show a message under each rule. The flags differ in the uninstaller (its file and registry steps
// always run quiet, while only -S makes it silent), so a rule that reads the wrong flag shows there.
#include <gtest/gtest.h>

#include "Robot.h"
#include "app/UsageViewer.h"
#include "log/EngineMessages.h"
#include "foundation/LoggedMessageBox.h"

TEST(MessageRule, EachRuleReadsOnlyItsOwnFlag) {
  struct Case {
    MessageRule rule;
    bool silent;
    bool quiet;
    bool shown;
  };
  const Case cases[] = {
      {MessageRule::Always, true, true, true},           {MessageRule::Always, false, false, true},
      {MessageRule::NotWhenSilent, false, false, true},  {MessageRule::NotWhenSilent, false, true, true},
      {MessageRule::NotWhenSilent, true, false, false},  {MessageRule::NotWhenQuiet, false, false, true},
      {MessageRule::NotWhenQuiet, true, false, true},    {MessageRule::NotWhenQuiet, false, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuleShows(c.rule, c.silent, c.quiet), c.shown)
        << "rule " << static_cast<int>(c.rule) << ", silent " << c.silent << ", quiet " << c.quiet;
  }
}

// A run in which nobody is asked (-Q): every kind of box is answered with the answer that does not go on, and none
// is shown (the robot watching this process sees no window), the usage text included, which would otherwise wait
// in the text editor.
TEST(UnattendedMessages, EveryBoxIsAnsweredWithoutAWindow) {
  const struct {
    UINT flags;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONHAND | MB_TOPMOST, IDOK},  {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL},
      {kAbortQuestionFlags, IDNO},               {kFinishQuestionFlags, IDNO},
      {MB_RETRYCANCEL | MB_ICONHAND, IDCANCEL},  {MB_YESNOCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},            {MB_CANCELTRYCONTINUE, IDCANCEL},
  };
  Robot robot;
  robot.StartInProcess();
  SetMessagesUnattended(true);
  for (const auto& c : cases) EXPECT_EQ(LoggedMessageBox(nullptr, L"text", L"title", c.flags), c.answer) << c.flags;
  ShowUsageInViewer(L"Quellsafe Usage", L"Usage :\n");
  SetMessagesUnattended(false);
  Sleep(300);  // the robot's pace: a window shown would have been seen by now
  robot.Stop();
  EXPECT_TRUE(robot.Shown().empty()) << (robot.Transcript().empty() ? "" : "a window was shown");
}
