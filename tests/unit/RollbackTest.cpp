// The rollback of a first installation that failed before its uninstaller reached the install folder: the
// uninstaller is run and waited for, or, when none can be started, the run says so.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "app/Rollback.h"
#include "foundation/DiagnosticLog.h"

namespace {

class RollbackTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetEnvironmentVariableW(L"QS_JOURNAL_DIR", Root().c_str());
    lstrcpyW(app_->setupTitle, L"Quellsafe Setup");
    app_->silent = false;
    g_setup.quietOperations = false;
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"QS_JOURNAL_DIR", nullptr);
    EngineTest::TearDown();
  }
  std::vector<std::wstring> Boxes() const {
    std::vector<std::wstring> boxes;
    for (const ShownWindow& box : robot_.Shown())
      boxes.push_back(box.title + L"|" + box.text + L"|" + box.icon + L"|" + box.buttons);
    return boxes;
  }
};

TEST_F(RollbackTest, WithoutAnUninstallerToStartItSaysSo) {
  WatchMessages();
  EXPECT_FALSE(RunRollback());
  StopWatching();
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"Quellsafe Setup|Error in launching uninstall application |stop|OK"});
}

// The uninstaller (a stand-in that notes its command line and ends with 7) has ended by the time the rollback
// returns: its exit code is in the run's log.
TEST_F(RollbackTest, TheUninstallerItStartsIsWaitedFor) {
  ASSERT_TRUE(CopyFileW((BuiltDistribution() + L"Program Files\\QSUpdt.exe").c_str(),
                        (Source() + L"QSUnInstall.exe").c_str(), FALSE));
  ASSERT_TRUE(WriteTextFile(Root() + L"qs-exit-QSUnInstall.exe", "7"));
  Diag::Start(false);
  WatchMessages();
  EXPECT_TRUE(RunRollback());
  StopWatching();
  Diag::Stop();
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{});
  const std::string journal = ReadTextFile(Root() + L"qs-journal.txt");
  const std::wstring logPath = LogPath();
  const std::string log(logPath.begin(), logPath.end());
  EXPECT_NE(journal.find("QSUnInstall.exe|"), std::string::npos) << journal;
  EXPECT_NE(journal.find(" " + log + " -R"), std::string::npos) << journal;
  wchar_t diagnosticLog[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(diagnosticLog, false));
  const std::string text = ReadTextFile(diagnosticLog);
  EXPECT_NE(text.find("Rollback: the uninstaller ended with exit code 7"), std::string::npos) << text;
}

}  // namespace
