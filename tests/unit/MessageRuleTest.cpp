// Which runs show a message under each rule. The flags differ in the uninstaller (its file and registry steps
// always run quiet, while only -S makes it silent), so a rule that reads the wrong flag shows there.
#include <gtest/gtest.h>

#include "engine/EngineMessages.h"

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
