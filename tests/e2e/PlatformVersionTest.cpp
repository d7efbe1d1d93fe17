// The platform answers under each Windows version Wine can report, and the 95/98/Me package rename.
#include <gtest/gtest.h>

#include <string>

#include "Robot.h"
#include "TestSupport.h"

namespace {

// Runs os_probe.exe with Wine reporting `version` to it and returns its report ("" when it failed).
std::string ProbeReportUnder(const wchar_t* version) {
  const std::wstring probe = BesideThisProgram(L"os_probe.exe");
  if (!FileExists(probe)) return "";
  // The setting is made under the program's name, so it must be in place before the probe starts.
  // The second call comes before the exit code is looked at, so that the early return for a failed
  // probe cannot skip it.
  SetWineVersionFor(L"os_probe.exe", version);
  ScratchFolder folder;
  const std::wstring report = folder.Path() + L"report.txt";
  Robot robot;
  const int code = RunWatched(L"\"" + probe + L"\" \"" + report + L"\"", robot);
  SetWineVersionFor(L"os_probe.exe", L"");
  if (code != 0) return "";
  const std::vector<BYTE> bytes = ReadWholeFile(report);
  return std::string(bytes.begin(), bytes.end());
}

struct VersionCase {
  const wchar_t* wineVersion;
  // Lines are separated by \n and may come in any order. A line left out is simply not checked, as
  // with IsXPOrLater under winme.
  const char* expected;  // lines the probe must report
};

class PlatformVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(PlatformVersion, PredicatesAndFlags) {
  const VersionCase& c = GetParam();
  const std::string text = ProbeReportUnder(c.wineVersion);
  ASSERT_FALSE(text.empty());
  std::string expected = c.expected;
  size_t start = 0;
  // With a \n at the end of the list, start reaches the size and the loop ends; without one, as
  // after "Build ", find gives npos, substr takes the rest and the break ends it. An empty line
  // must not be listed, since back() needs at least one character.
  while (start < expected.size()) {
    const size_t end = expected.find('\n', start);
    const std::string line = expected.substr(start, end - start);
    // A line ending in a blank is a prefix (the build number follows it).
    const std::string wanted = line.back() == ' ' ? line : line + "\n";
    // The search is case-sensitive, which keeps IsVistaOrLater, the function's answer, apart from
    // isVistaOrLater, the flag of the app object. The added \n makes the value match to its end.
    EXPECT_NE(text.find(wanted), std::string::npos) << "missing " << line << " in\n" << text;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// These six lines are matched as one string, so they must follow each other in the report exactly
// as here.
const char kCommonNT[] = "CanManageServices=1\nnarrow=0\nnarrowCalls=0\ntextLayer=1\nisWin9x=0\nisNT=1\n";

INSTANTIATE_TEST_SUITE_P(
    Versions, PlatformVersion,
    testing::Values(
        VersionCase{L"win98",
                    "IsWin2000OrLater=0\nIsXPOrLater=0\nIsVistaOrLater=0\nIsLimitedToken=0\nCanManageServices=1\n"
                    "narrow=1\nnarrowCalls=1\ntextLayer=1\nisWin9x=1\nisNT=0\nisWin98=1\nisWinMe=0\n"
                    "isWin2000OrLater=0\nisWinXPOrLater=0\nisVistaOrLater=0\n"
                    "diag=OS: PlatformId 1, Major 4, Minor 10, Build "},
        VersionCase{L"winme",
                    "IsWin2000OrLater=0\nIsVistaOrLater=0\nnarrow=1\nnarrowCalls=1\ntextLayer=1\nisWin9x=1\n"
                    "isWin98=0\nisWinMe=1\n"},
        VersionCase{L"nt40",
                    "IsWin2000OrLater=0\nIsXPOrLater=0\nIsVistaOrLater=0\nIsLimitedToken=0\nisWin2000OrLater=0\n"
                    "diag=OS: PlatformId 2, Major 4, Minor 0, Build "},
        VersionCase{L"win2k",
                    "IsWin2000OrLater=1\nIsXPOrLater=0\nIsVistaOrLater=0\nIsLimitedToken=0\nisWin2000OrLater=1\n"
                    "isWinXPOrLater=0\n"},
        VersionCase{L"winxp",
                    "IsWin2000OrLater=1\nIsXPOrLater=1\nIsVistaOrLater=0\nIsLimitedToken=0\nisWinXPOrLater=1\n"
                    "isVistaOrLater=0\n"},
        VersionCase{L"vista", "IsWin2000OrLater=1\nIsXPOrLater=1\nIsVistaOrLater=1\nisVistaOrLater=1\n"
                              "diag=OS: PlatformId 2, Major 6, Minor 0, Build "},
        VersionCase{L"win7", "IsVistaOrLater=1\nIsLimitedToken=0\nisVistaOrLater=1\n"
                             "diag=OS: PlatformId 2, Major 6, Minor 1, Build "}),
    [](const testing::TestParamInfo<VersionCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique. The version strings are plain ASCII, so copying them character by character loses
      // nothing.
      const std::wstring version = info.param.wineVersion;
      return std::string(version.begin(), version.end());
    });

// NT versions share the same text-layer expectations.
TEST(PlatformVersionNT, NoNarrowCallOnNT) {
  for (const wchar_t* version : {L"nt40", L"win2k", L"winxp", L"win7", L"win10"}) {
    const std::string text = ProbeReportUnder(version);
    ASSERT_FALSE(text.empty());
    // Five characters are taken from each name: all of "win2k", but "nt40" and its closing null. A
    // name of fewer than four characters would be read past its end.
    EXPECT_NE(text.find(kCommonNT), std::string::npos) << "under " << std::string(version, version + 5) << "\n" << text;
  }
}

class Win98Setup : public testing::Test {
 protected:
  // The setting outlives a single run, so TearDown replaces it; GoogleTest calls that even when an
  // ASSERT has ended the test early.
  void SetUp() override { SetWineVersionFor(L"setup.exe", L"win98"); }
  void TearDown() override { SetWineVersionFor(L"setup.exe", L""); }
};

// The distribution is only read: the run that ends right after its start-up checks leaves both programs as they are.
TEST_F(Win98Setup, LeavesTheDistributionsProgramsAsTheyAre) {
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), true, true));
  const std::vector<BYTE> program9x = ReadWholeFile(dist.Path() + L"Program Files\\QS8_W95.exe");
  const std::vector<BYTE> programNT = ReadWholeFile(dist.Path() + L"Program Files\\Quellsafe.exe");
  ASSERT_NE(program9x, programNT);
  Robot robot;
  // The install folder cannot be made, so the run ends right after the start-up checks.
  EXPECT_EQ(RunWatched(L"\"" + dist.Path() + L"setup.exe\" -S -Z -P C:\\windows\\win.ini\\Quellsafe", robot), 1);
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(robot.Shown()[0].title, L"Error in creation directory");
  EXPECT_EQ(ReadWholeFile(dist.Path() + L"Program Files\\QS8_W95.exe"), program9x);
  EXPECT_EQ(ReadWholeFile(dist.Path() + L"Program Files\\Quellsafe.exe"), programNT);
}

TEST_F(Win98Setup, Missing9xProgramIsReported) {
  ScratchFolder dist;
  // The last argument leaves the 9x program out, while the main program is still there; so the
  // message comes from the missing 9x program alone.
  ASSERT_TRUE(MakeDistribution(dist.Path(), true, false));
  Robot robot;
  // Under -Z the failure gives exit code 1; the table in SetupRunTest.cpp has the same message
  // with code 0 when -Z is absent.
  EXPECT_EQ(RunWatched(L"\"" + dist.Path() + L"setup.exe\" -Z", robot), 1);
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(robot.Shown()[0].title, L"Quellsafe Install Error");
  // Searching backwards from position 0 can match only at the very start, so 0 means that the text
  // begins with this sentence; whatever follows it is not checked.
  EXPECT_EQ(robot.Shown()[0].text.rfind(L"This installation package does not support the version of Windows.", 0), 0u);
}

}  // namespace
