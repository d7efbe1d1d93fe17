#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/SetupApp.h"
#include "app/UsageText.h"
#include "components/UtilityCatalogue.h"
#include "foundation/LoggedMessageBox.h"

namespace {

std::vector<std::wstring> g_shown;  // "viewer:<title>" or "box:<title>"
std::wstring g_lastText;

void RecordViewer(const wchar_t* title, const wchar_t* text) {
  g_shown.push_back(std::wstring(L"viewer:") + title);
  g_lastText = text;
}
void RecordBox(const wchar_t* title, const wchar_t* text) {
  g_shown.push_back(std::wstring(L"box:") + title);
  g_lastText = text;
}

class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = ActiveUsagePresenter();
    ActiveUsagePresenter() = {RecordViewer, RecordBox};
    g_shown.clear();
    g_setup = SetupState{};
    g_setup.app = &app_;
    lstrcpyW(app_.productName, L"Quellsafe");
    InstallExtraSwitches(app_);
    // The utility table outlives a test, so a mark left by an earlier -NO would show up after the
    // next parse.
    for (int i = 0; i < kUtilityCount; ++i) UtilityTable()[i].wasSilentDisabled = 0;
  }
  void TearDown() override {
    ActiveUsagePresenter() = saved_;
    g_setup = SetupState{};
  }
  CSetupApp app_{L"C:\\dist\\setup.exe"};
  UsagePresenter saved_{};
};

std::wstring Repeat(wchar_t ch, int count) { return std::wstring(static_cast<size_t>(count), ch); }

struct Case {
  std::wstring line;
  bool accepted;
  std::wstring shown;  // what the user saw, "" for nothing
  const wchar_t* destination = L"";
  const wchar_t* group = L"";
  const wchar_t* server = L"";
  DWORD numeric = 0;
  int excluded = -1;  // utility row marked by -NO
};

TEST_F(CommandLineTest, TokenTable) {
  const std::wstring c259 = L"C:\\" + Repeat(L'a', 255) + L"\\";  // 259 characters with its backslash
  // Neighbouring rows mark the limits. 259 times g passes and 260 is too large. A -P value also
  // needs its closing backslash: 3 + 255 + 1 = 259 passes, while 3 + 256 = 259 without one would
  // grow to 260. In a number each character counts by its distance from '0', so 1a gives 1 * 10 +
  // (97 - 48) = 59. Switch letters are case-sensitive, the utility name after -NO is not.
  const Case cases[] = {
      {L"", true, L""},
      {L"    ", true, L""},
      {L"-S", true, L""},
      {L"-P \"C:\\My Programs\\Quell safe\"", true, L"", L"C:\\My Programs\\Quell safe\\"},
      {L"-PC:\\Direct\\", true, L"", L"C:\\Direct\\"},
      {L"-P -S", false, L"viewer:Invalid value"},
      {L"-P", false, L"viewer:Invalid value"},
      {L"-G \"My Group\" -R server01", true, L"", L"", L"My Group", L"server01"},
      {L"-I 7", true, L"", L"", L"", L"", 7},
      {L"-I 1a", true, L"", L"", L"", L"", 10 + (L'a' - L'0')},
      {L"-I", false, L"box:Invalid value"},
      {L"-I " + Repeat(L'1', 260), false, L"box:Too large value"},
      {L"-G " + Repeat(L'g', 260), false, L"box:Too large value"},
      {L"-G " + Repeat(L'g', 259), true, L"", L"", nullptr},
      {L"-P " + c259, true, L"", nullptr},
      {L"-P C:\\" + Repeat(L'a', 256), false, L"box:Too large value"},  // 259 characters: no room for the backslash
      {L"-s", false, L"viewer:Quellsafe Usage"},
      {L"/S", false, L"viewer:Quellsafe Usage"},
      {L"-SA", false, L"viewer:Quellsafe Usage"},
      {L"-S-A", true, L""},
      {L"-X", false, L"viewer:Quellsafe Usage"},
      {L"-NO \"Wipe utilities\"", true, L"", L"", L"", L"", 0, 2},
      {L"-NO \"wipe UTILITIES\" -S", true, L"", L"", L"", L"", 0, 2},
      {L"-NO Pagecloak", false, L"viewer:Quellsafe Usage"},
      {L"-NO \"No such utility\"", false, L"viewer:Quellsafe Usage"},
      {L"-no \"Wipe utilities\"", false, L"viewer:Quellsafe Usage"},
      {L"-NO", false, L"viewer:Invalid value"},
  };
  for (const Case& c : cases) {
    SetUp();
    CSetupApp& app = app_;
    // One app_ serves all rows, so the values of the previous row are wiped before the next parse.
    app.destinationFolder[0] = app.programGroupName[0] = app.serverComputer[0] = L'\0';
    app.numericOption = 0;
    app.serverMode = false;
    const bool accepted = ParseCommandLine(app, c.line.c_str());
    // Cuts the line to 40 characters, as some rows hold over 250. Each wide character is narrowed
    // on its own, which suits these ASCII lines.
    const std::string label(c.line.begin(), c.line.begin() + std::min<size_t>(c.line.size(), 40));
    EXPECT_EQ(accepted, c.accepted) << label;
    EXPECT_EQ(g_setup.usageShown, !c.accepted) << label;
    EXPECT_EQ(g_shown.empty() ? std::wstring() : g_shown.front(), c.shown) << label;
    EXPECT_LE(g_shown.size(), 1u) << label;
    if (!c.accepted) continue;
    // A null destination marks the row whose path is too long to spell out; its length is compared
    // instead.
    if (c.destination) EXPECT_STREQ(app.destinationFolder, c.destination) << label;
    else EXPECT_EQ(lstrlenW(app.destinationFolder), 259) << label;
    if (c.group) EXPECT_STREQ(app.programGroupName, c.group) << label;
    else EXPECT_EQ(lstrlenW(app.programGroupName), 259) << label;
    EXPECT_STREQ(app.serverComputer, c.server) << label;
    EXPECT_EQ(app.serverMode, *c.server != 0) << label;
    EXPECT_EQ(app.numericOption, c.numeric) << label;
    // With excluded at -1 no index matches, so the row demands that no utility is marked.
    for (int i = 0; i < kUtilityCount; ++i) EXPECT_EQ(UtilityTable()[i].wasSilentDisabled, i == c.excluded) << label;
  }
}

TEST_F(CommandLineTest, FlagSwitchesSetTheirFields) {
  ASSERT_TRUE(ParseCommandLine(app_, L"-A -F -D -N text"));
  EXPECT_TRUE(app_.skipAdminCheck);
  EXPECT_TRUE(app_.forceReboot);
  EXPECT_TRUE(app_.compactCopyDialog);
  EXPECT_STREQ(app_.textOption, L"text");
  EXPECT_FALSE(app_.silent);
  EXPECT_FALSE(g_setup.quietOperations);

  ASSERT_TRUE(ParseCommandLine(app_, L"-B"));
  EXPECT_TRUE(app_.silent);
  EXPECT_TRUE(app_.zeroSuccess);
  EXPECT_TRUE(g_setup.quietOperations);
  EXPECT_FALSE(MessagesUnattended());
}

TEST_F(CommandLineTest, UnattendedIsSilentAndAsksNobody) {
  ASSERT_TRUE(ParseCommandLine(app_, L"-Q -P C:\\QS"));
  EXPECT_TRUE(app_.silent);
  EXPECT_TRUE(g_setup.quietOperations);
  EXPECT_FALSE(app_.zeroSuccess);
  EXPECT_TRUE(MessagesUnattended());
  SetMessagesUnattended(false);
  // -QS is not two switches.
  EXPECT_FALSE(ParseCommandLine(app_, L"-QS"));
  SetMessagesUnattended(false);
}

// -C is a silent run that only checks; it is found before parsing wherever it stands, but not inside a quoted value
// nor as part of a longer token.
TEST_F(CommandLineTest, CheckOnlyIsASilentRunFoundAnywhere) {
  ASSERT_TRUE(ParseCommandLine(app_, L"-C -P \"C:\\Q\""));
  EXPECT_TRUE(app_.checkOnly);
  EXPECT_TRUE(app_.silent);
  EXPECT_TRUE(g_setup.quietOperations);
  const struct {
    const wchar_t* line;
    bool asks;
  } cases[] = {{L"-C", true},           {L"-s -C", true},           {L"-P C:\\Q  -C -Z", true},
               {L"-P \"x -C\" -S", false}, {L"-G \"-C", false},        {L"-CS", false},
               {L"-c", false},          {L"", false},               {L"-P \"a\"-C", true}};
  for (const auto& c : cases) EXPECT_EQ(CommandLineAsksCheckOnly(c.line), c.asks) << c.line;
}

TEST_F(CommandLineTest, LogFileIsKeptAsAFullPath) {
  // -Z after the quoted path shows that parsing goes on behind the closing quote and that the
  // space inside does not end the value.
  ASSERT_TRUE(ParseCommandLine(app_, L"-S -L \"\\\\server\\logs\\pc 7.log\" -Z"));
  EXPECT_STREQ(app_.diagnosticLogPath, L"\\\\server\\logs\\pc 7.log");
  EXPECT_TRUE(app_.zeroSuccess);
  // A relative name is taken in the current folder.
  wchar_t expected[MAX_PATH];
  ASSERT_GT(GetFullPathNameW(L"here.log", MAX_PATH, expected, nullptr), 0u);
  ASSERT_TRUE(ParseCommandLine(app_, L"-L here.log"));
  EXPECT_STREQ(app_.diagnosticLogPath, expected);
  EXPECT_FALSE(ParseCommandLine(app_, L"-L -S"));
  EXPECT_EQ(g_shown.back(), L"viewer:Invalid value");
}

TEST_F(CommandLineTest, ZeroSuccessReadBeforeARejectionStays) {
  // Switches take effect as they are read, left to right, and a later rejection does not undo
  // them: -Z is stored before -s fails, whereas x fails before -B is reached.
  EXPECT_FALSE(ParseCommandLine(app_, L"-Z -s"));
  EXPECT_TRUE(app_.zeroSuccess);
  EXPECT_FALSE(ParseCommandLine(app_, L"x -B"));
  EXPECT_FALSE(app_.silent);
}

TEST_F(CommandLineTest, RejectedTokenShowsBothUsageTexts) {
  EXPECT_FALSE(ParseCommandLine(app_, L"-q"));
  const std::wstring expectedStart = L"Usage :\n> SETUP [-S] [[-Switch <Switch Value>] ...]\n\n";
  EXPECT_EQ(g_lastText.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(g_lastText.find(L"   -P         \"Program folder\"      \"C:\\Program Files\\Vendor\\\"\n"),
            std::wstring::npos);
  const std::wstring extraEnd =
      L"  List of embedded utilities:\n"
      L"       \"Swap file encryption\"\n"
      L"       \"Wipe utilities\"\n"
      L"       \"Encrypted Archive\"\n"
      L"       \"Volume encryption\"\n";
  // Without this stop a shorter text would make the subtraction below wrap around, and substr
  // would throw.
  ASSERT_GE(g_lastText.size(), extraEnd.size());
  EXPECT_EQ(g_lastText.substr(g_lastText.size() - extraEnd.size()), extraEnd);

  // A value rejection shows the usage text alone.
  EXPECT_FALSE(ParseCommandLine(app_, L"-G"));
  EXPECT_EQ(g_lastText, UsageText());
}

}  // namespace
