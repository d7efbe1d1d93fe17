/*
 * Checks the text form of a step by running tables of texts through ParseStep. Accepted texts are
 * read, written back by Describe and read again, so the parser and the writer are held to the same
 * grammar. A second test looks at the parsed fields themselves, and a third feeds in malformed
 * texts and looks for a telling phrase in the error. The tests work on strings alone and open no
 * window.
 */
#include <gtest/gtest.h>

#include "Step.h"

namespace {

struct ParseCase {
  const wchar_t* text;
  const wchar_t* canonical;  // Describe() of what was read
};

// Where the two columns differ, the reader is lenient and the writer is not: spaces around parts
// go, key names become upper case and "esc" becomes ESCAPE. Where they are equal, the text is
// already canonical and must come back unchanged.
const ParseCase kGoodSteps[] = {
    {L"dialog 104: click 1003; press 1", L"dialog 104: click 1003; press 1"},
    {L"dialog 101: set 201=C:\\My Tools; press 1", L"dialog 101: set 201=C:\\My Tools; press 1"},
    {L"  dialog 105 :select 1011=Accessories;press 1  ", L"dialog 105: select 1011=Accessories; press 1"},
    {L"dialog 105: select 1028#2", L"dialog 105: select 1028#2"},
    {L"dialog 1026: toggle 1026#3; press 1", L"dialog 1026: toggle 1026#3; press 1"},
    {L"dialog 1000: key RETURN", L"dialog 1000: key RETURN"},
    {L"dialog 1000: key esc; key alt+n; key f5; key 7", L"dialog 1000: key ESCAPE; key ALT+N; key F5; key 7"},
    {L"dialog 129: wait 500; press 2", L"dialog 129: wait 500; press 2"},
    {L"again  dialog 1018: press 1", L"again dialog 1018: press 1"},
    {L"dialog -1: press 2", L"dialog -1: press 2"},
    {L"msgbox Question: press 1", L"msgbox Question: press 1"},
    {L"msgbox Quellsafe Setup/abort: press 7", L"msgbox Quellsafe Setup/abort: press 7"},
    // Doubled separators stand for the character itself, and survive the trip back.
    {L"dialog 101: set 201=a;;b; press 1", L"dialog 101: set 201=a;;b; press 1"},
    {L"msgbox Error:: disk//drive/a::b: press 2", L"msgbox Error:: disk//drive/a::b: press 2"},
    {L"dialog 101: set 201=", L"dialog 101: set 201="},
    {L"dialog 101: set 201=x=y#z", L"dialog 101: set 201=x=y#z"},
};

}  // namespace

TEST(StepText, ReadsEveryActionAndWritesItBack) {
  for (const ParseCase& c : kGoodSteps) {
    Step step;
    std::wstring error;
    // ASSERT leaves the whole test at the first text that is refused, since the step would then
    // mean nothing; a mere difference in wording is recorded and the next row still runs.
    ASSERT_TRUE(ParseStep(c.text, step, error)) << c.text << ": " << error;
    EXPECT_EQ(step.Describe(), c.canonical) << c.text;
    // A fresh Step, so that nothing kept from the first reading can hide a loss in the second.
    Step again;
    ASSERT_TRUE(ParseStep(step.Describe(), again, error)) << error;
    EXPECT_EQ(again.Describe(), step.Describe());
  }
}

// A round trip can't notice a mistake that reading and writing share, such as splitting title and
// text at the wrong slash, so this compares the fields.
TEST(StepText, KeepsTheTextsApart) {
  Step step;
  std::wstring error;
  ASSERT_TRUE(ParseStep(L"msgbox Error:: disk//drive/a::b: press 2", step, error)) << error;
  EXPECT_EQ(step.titlePart, L"Error: disk/drive");
  EXPECT_EQ(step.textPart, L"a:b");
  // The step still holds the one press of the message box above, so finding exactly three actions
  // also shows that ParseStep replaces old content instead of adding to it.
  ASSERT_TRUE(ParseStep(L"dialog 101: set 201=C:\\x;;y; select 1011#3; key ALT+B", step, error)) << error;
  ASSERT_EQ(step.actions.size(), 3u);
  EXPECT_EQ(step.actions[0].kind, StepAction::Kind::SetText);
  EXPECT_EQ(step.actions[0].control, 201);
  // The doubled separator became one character of the text, while the single one after "y" ended
  // the action.
  EXPECT_EQ(step.actions[0].text, L"C:\\x;y");
  EXPECT_EQ(step.actions[1].kind, StepAction::Kind::SelectIndex);
  EXPECT_EQ(step.actions[1].number, 3);
  EXPECT_EQ(step.actions[2].kind, StepAction::Kind::Key);
  // The virtual key of a letter is its upper case character code; Alt is kept apart, as 1 in
  // number.
  EXPECT_EQ(step.actions[2].control, 'B');
  EXPECT_EQ(step.actions[2].number, 1);
}

// Each complaint is only a part of the expected message, so the wording around it may change
// freely. The number 99999999999 is there because it doesn't fit a 32-bit int and must be refused,
// not wrapped.
TEST(StepText, BadStepsAreNamed) {
  const struct {
    const wchar_t* text;
    const wchar_t* complaint;
  } kBad[] = {
      {L"dialog 104 click 1003", L"TARGET: ACTION"},
      {L"window 104: press 1", L"\"dialog ID\" or \"msgbox TITLE\""},
      {L"dialog: press 1", L"\"dialog\" wants a control id"},
      {L"dialog abc: press 1", L"\"dialog\" wants a control id"},
      {L"msgbox : press 1", L"\"msgbox\" wants a title"},
      {L"dialog 104:", L"at least one action"},
      {L"dialog 104: press", L"\"press\" wants a number"},
      {L"dialog 104: press 1x", L"\"press\" wants a number"},
      {L"dialog 104: wait -5", L"\"wait\" wants a number"},
      {L"dialog 104: press 99999999999", L"\"press\" wants a number"},
      {L"dialog 104: set 201", L"\"set\" wants ID=TEXT"},
      {L"dialog 134: toggle 1026", L"\"toggle\" wants ID#INDEX"},
      {L"dialog 134: toggle 1026#-1", L"\"toggle\" wants ID#INDEX"},
      {L"dialog 104: select x=1", L"\"select\" wants ID=TEXT or ID#INDEX"},
      {L"dialog 104: select 1011#-1", L"an index from 0"},
      {L"dialog 104: key CTRL+C", L"unknown key"},
      {L"dialog 104: key ALT+", L"unknown key"},
      {L"dialog 104: type hello", L"unknown action"},
      {L"msgbox Question: click 6", L"only presses and waits"},
      {L"again msgbox Question: press 6", L"\"again\" is for dialogs"},
      {L"again: press 6", L"\"again\" is for dialogs"},
  };
  for (const auto& c : kBad) {
    Step step;
    // New for every row, so a message left by the row before can't satisfy the search below.
    std::wstring error;
    EXPECT_FALSE(ParseStep(c.text, step, error)) << c.text;
    EXPECT_NE(error.find(c.complaint), std::wstring::npos) << c.text << " -> " << error;
  }
}
