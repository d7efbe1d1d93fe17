// An earlier installation found through the product's uninstall entry and the log it names.
#include <cstring>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "components/PreviousInstallation.h"
#include "log/UninstallLog.h"

namespace {

// SetCommand writes this key and TearDown deletes it. It lies under HKEY_LOCAL_MACHINE, so an
// entry left behind would outlive its test and be found by the next one.
constexpr wchar_t kEntryKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellsafe";

TEST(UninstallCommandTest, TheLogIsWhatFollowsTheQuotedProgramWithoutOneLetterSwitches) {
  struct Case {
    const wchar_t* command;
    const wchar_t* log;  // nullptr: no log can be read from it
  };
  // The log path is not quoted, so everything after the program counts, spaces included. Switches
  // are cut only when they are one letter long: "-S -Z -B" goes entirely, while "-SZ" stays as
  // part of the file name. The last four commands give no log: nothing after the program, no space
  // after the closing quote, no closing quote, and no text.
  const Case cases[] = {
      {L"\"C:\\Windows\\QSUnInstall.exe\" C:\\Program Files\\Tarvel\\Quellsafe\\UnInstall.log",
       L"C:\\Program Files\\Tarvel\\Quellsafe\\UnInstall.log"},
      {L"\"C:\\Windows\\QSUnInstall.exe\" C:\\Q\\UnInstall.log -S", L"C:\\Q\\UnInstall.log"},
      {L"\"C:\\Windows\\QSUnInstall.exe\" C:\\Q\\UnInstall.log -S -Z -B", L"C:\\Q\\UnInstall.log"},
      {L"\"C:\\Windows\\QSUnInstall.exe\" C:\\Q\\UnInstall.log -SZ", L"C:\\Q\\UnInstall.log -SZ"},
      {L"\"C:\\Windows\\QSUnInstall.exe\"", nullptr},
      {L"\"C:\\Windows\\QSUnInstall.exe\"C:\\Q\\UnInstall.log", nullptr},
      {L"\"C:\\Windows\\QSUnInstall.exe C:\\Q\\UnInstall.log", nullptr},
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so a call that reports success without writing the path fails the
    // comparison below.
    wchar_t log[MAX_PATH] = L"untouched";
    const bool found = UninstallCommandLogPath(c.command, log);
    EXPECT_EQ(found, c.log != nullptr) << testing::PrintToString(std::wstring(c.command));
    // Compared only when both sides name a log. A disagreement has been reported by the check
    // above, and a null c.log must not reach the string comparison.
    if (found && c.log) {
      EXPECT_EQ(std::wstring(log), c.log);
    }
  }
}

class PreviousInstallationTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    lstrcpyW(app_->productName, L"Quellsafe");
    lstrcpyW(app_->setupTitle, L"Quellsafe Setup");
    lstrcpyW(app_->programGroupName, L"Quellsafe");
    lstrcpynW(app_->programsFolder, (Root() + L"Programs\\").c_str(), kPathChars);
    MakeFolders(Earlier());
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kEntryKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kEntryKey);
    EngineTest::TearDown();
  }
  std::wstring Earlier() const { return Root() + L"Earlier\\Quellsafe\\"; }
  std::wstring EarlierLog() const { return Earlier() + L"UnInstall.log"; }
  void SetCommand(const std::wstring& command) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kEntryKey, L"UninstallString", REG_SZ, command.c_str(),
                              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  // An earlier log in this setup's text form, with its version mark and program group.
  void WriteEarlierLog(const wchar_t* versionMark, const std::wstring& group) {
    const std::wstring saved = app_->uninstallLogPath;
    SetLogPath(EarlierLog().c_str());
    ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, versionMark, 0, true));
    ASSERT_TRUE(LogAddRecord(kLogKindProgramGroup, group.c_str(), 0, true));
    SetLogPath(saved.c_str());
  }
  bool Detect() {
    DetectPreviousInstallation(*app_, *app_);
    return app_->upgrade;
  }
};

TEST_F(PreviousInstallationTest, NoEntryIsAFirstInstallation) {
  EXPECT_FALSE(Detect());
  EXPECT_FALSE(app_->installedByOtherSetup);
  EXPECT_FALSE(app_->abortSetup);
  // Without an entry the run keeps writing to its own log.
  EXPECT_EQ(std::wstring(app_->uninstallLogPath), LogPath());
}

TEST_F(PreviousInstallationTest, AnEarlierLogOfTheSameVersionGivesItsFolderLogAndGroup) {
  WriteEarlierLog(L"Quellsafe 8.0", Root() + L"Programs\\Tarvel Tools");
  // The trailing -S must be cut before the file is opened, or the log would not be found.
  SetCommand(L"\"C:\\windows\\QSUnInstall.exe\" " + EarlierLog() + L" -S");
  ASSERT_TRUE(Detect());
  EXPECT_FALSE(app_->installedByOtherSetup);
  EXPECT_FALSE(app_->versionChanged);
  EXPECT_EQ(std::wstring(app_->destinationFolder), Earlier());
  EXPECT_EQ(std::wstring(app_->uninstallLogPath), EarlierLog());
  // The group is the recorded folder without the Programs part: Programs\Tarvel Tools gives
  // "Tarvel Tools", replacing the name from SetUp.
  EXPECT_EQ(std::wstring(app_->programGroupName), L"Tarvel Tools");
}

TEST_F(PreviousInstallationTest, AnotherVersionIsMarkedAndKeepsTheNewGroup) {
  // The mark 7.2 differs from the 8.0 that counts as the same version in the test above. It is
  // still an upgrade, but the recorded "Old Group" is not taken over.
  WriteEarlierLog(L"Quellsafe 7.2", Root() + L"Programs\\Old Group");
  SetCommand(L"\"C:\\windows\\QSUnInstall.exe\" " + EarlierLog());
  ASSERT_TRUE(Detect());
  EXPECT_TRUE(app_->versionChanged);
  EXPECT_EQ(std::wstring(app_->programGroupName), L"Quellsafe");
}

// A log of the earlier setup's record-file form: kind, value, text length, ANSI text with its terminator.
TEST_F(PreviousInstallationTest, AnOlderBinaryLogIsReadToo) {
  std::vector<BYTE> bytes;
  auto add = [&bytes](DWORD kind, const std::string& text) {
    // The header is 12 bytes and the length includes the terminator: "Quellsafe 8.0" has 13
    // characters, so it stores 14 and the whole record takes 26 bytes.
    const DWORD header[3] = {kind, 0, static_cast<DWORD>(text.size() + 1)};
    bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(header), reinterpret_cast<const BYTE*>(header) + 12);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  };
  const std::wstring root = Root();
  // Each wide character is narrowed on its own, which keeps the path intact only while it is plain
  // ASCII.
  const std::string programs(root.begin(), root.end());
  add(kLogKindPreviousVersion, "Quellsafe 8.0");
  add(kLogKindProgramGroup, programs + "Programs\\Quellsafe Old");
  ASSERT_TRUE(WriteWholeFile(EarlierLog(), bytes.data(), bytes.size()));
  SetCommand(L"\"C:\\windows\\QSUnInstall.exe\" " + EarlierLog());
  ASSERT_TRUE(Detect());
  EXPECT_FALSE(app_->versionChanged);
  EXPECT_EQ(std::wstring(app_->programGroupName), L"Quellsafe Old");
}

TEST_F(PreviousInstallationTest, ACommandOfAnotherSetupIsRefused) {
  // Two commands start another program, with and without a log. The third keeps "-SZ" in the file
  // name, and the fourth names a log without a folder. None may lead to an upgrade.
  for (const std::wstring& command :
       {std::wstring(L"\"C:\\Other\\Uninstall.exe\" C:\\Other\\install.log"),
        std::wstring(L"\"C:\\Other\\Uninstall.exe\""), L"\"C:\\windows\\QSUnInstall.exe\" " + EarlierLog() + L" -SZ",
        std::wstring(L"\"C:\\windows\\QSUnInstall.exe\" UnInstall.log")}) {
    SetCommand(command);
    EXPECT_FALSE(Detect());
    EXPECT_TRUE(app_->installedByOtherSetup) << testing::PrintToString(command);
  }
}

TEST_F(PreviousInstallationTest, AMissingLogIsToldOnlyToAnInteractiveRun) {
  const std::wstring missing = Root() + L"Gone\\UnInstall.log";
  SetCommand(L"\"C:\\windows\\QSUnInstall.exe\" " + missing);
  EXPECT_FALSE(Detect());
  EXPECT_FALSE(app_->installedByOtherSetup);
  WatchMessages();
  app_->silent = true;
  ShowPreviousInstallationNotice(*app_);
  app_->silent = false;
  ShowPreviousInstallationNotice(*app_);
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].text, L"Setup has detected a previously installed version of Quellsafe.\n\nBut it cannot "
                                    L"make upgrade because file\n" + missing +
                                    L" does not exist.\n\nSetup will continue as first installation of Quellsafe.\n");
  EXPECT_EQ(robot_.Shown()[0].icon, L"information");
}

// A setup of a product outside the family meets an installed Quellsafe: it says so and the run ends. Names of the
// family, each prefix over its own length and in any case, pass the guard.
TEST_F(PreviousInstallationTest, TheFamilyGuardStopsOnlyProductsOutsideTheFamily) {
  WriteEarlierLog(L"Quellsafe 8.0", Root() + L"Programs\\Quellsafe");
  SetCommand(L"\"C:\\windows\\QSUnInstall.exe\" " + EarlierLog());
  struct Case {
    const wchar_t* product;
    bool stops;
  };
  // "Tarvelx Tools" stops although it begins with the letters of a family name, and "Link Guar"
  // stops for being one letter short. "qswipe Pro" and "TARVEL Tools" pass in spite of their case.
  const Case cases[] = {
      {L"Cipherbox", true},           {L"Tarvelx Tools", true},       {L"Link Guar", true},
      {L"qswipe Pro", false},         {L"TARVEL Tools", false},       {L"Tarvel Central Console", false},
      {L"Link Guard 2", false},       {L"Volume Encryption", false},  {L"pxk", false},
  };
  for (const Case& c : cases) {
    lstrcpyW(app_->productName, c.product);
    // A new robot for each product, so that Shown holds the boxes of this case alone. Detect is
    // false for all of them; abortSetup and the box tell them apart.
    Robot robot;
    robot.StartInProcess();
    EXPECT_FALSE(Detect()) << testing::PrintToString(std::wstring(c.product));
    robot.Stop();
    EXPECT_EQ(app_->abortSetup, c.stops) << testing::PrintToString(std::wstring(c.product));
    ASSERT_EQ(robot.Shown().size(), c.stops ? 1u : 0u) << testing::PrintToString(std::wstring(c.product));
    if (!c.stops) continue;
    EXPECT_EQ(robot.Shown()[0].text, L"The Tarvel Quellsafe software has been detected.\nPlease uninstall it first and "
                                     L"start the setup application again.\n");
    // The title comes from setupTitle, which SetUp filled and the loop leaves alone, so it does
    // not follow the changed product name.
    EXPECT_EQ(robot.Shown()[0].title, L"Quellsafe Setup");
    EXPECT_EQ(robot.Shown()[0].icon, L"stop");
  }
}

}  // namespace
