// The check the destination page and silent mode make before the installation: the question, the folders it
// creates and records, and the paths it refuses.
#include <string>

#include "EngineFixture.h"
#include "engine/Folders.h"
#include "engine/UninstallLog.h"
#include "ui/DestinationCheck.h"

namespace {

class DestinationCheckTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    app_->silent = false;
    g_setup.quietOperations = false;
  }
  bool Recorded(DWORD kind, const std::wstring& path) {
    return LogFindRecord(kind, path.c_str(), nullptr, false);
  }
};

}  // namespace

TEST_F(DestinationCheckTest, NewFolderIsCreatedAfterTheQuestionAndStoredWithABackslash) {
  const std::wstring typed = Root() + L"Tools\\Quell Safe";
  WatchMessages();
  EXPECT_TRUE(CheckDestination(typed.c_str()));
  StopWatching();
  EXPECT_NE(Transcript().find(L"MSGBOX|Question|Folder '" + typed + L"' \\ndoes not exist."), std::wstring::npos)
      << Transcript();
  EXPECT_TRUE(FolderExists(typed.c_str()));
  EXPECT_EQ(std::wstring(app_->destinationFolder), typed + L"\\");
  EXPECT_TRUE(Recorded(kLogKindParentFolder, Root() + L"Tools"));
  EXPECT_TRUE(Recorded(kLogKindFolderCreated, typed));
}

TEST_F(DestinationCheckTest, CancelInTheQuestionCreatesNothing) {
  const std::wstring typed = Root() + L"Declined";
  const std::wstring before = app_->destinationFolder;
  robot_.AnswerWith(L"Question", IDCANCEL);
  WatchMessages();
  EXPECT_FALSE(CheckDestination(typed.c_str()));
  StopWatching();
  EXPECT_FALSE(FolderExists(typed.c_str()));
  EXPECT_EQ(std::wstring(app_->destinationFolder), before);
}

TEST_F(DestinationCheckTest, SilentModeCreatesTheChosenFolderWithoutAQuestion) {
  app_->silent = true;
  const std::wstring chosen = Root() + L"Silent\\Quellsafe\\";
  lstrcpyW(app_->destinationFolder, chosen.c_str());
  WatchMessages();
  EXPECT_TRUE(CheckDestination(nullptr));
  StopWatching();
  EXPECT_EQ(Transcript(), L"");
  EXPECT_TRUE(FolderExists(chosen.c_str()));
}

TEST_F(DestinationCheckTest, PathsThatAreNotFullyQualifiedAreRefusedWithTheFolderError) {
  WatchMessages();
  for (const wchar_t* typed : {L"", L"Quellsafe", L"\\Quellsafe", L"C:Quellsafe", L"\\\\"}) {
    const size_t shownBefore = robot_.Shown().size();
    EXPECT_FALSE(CheckDestination(typed)) << typed;
    ASSERT_EQ(robot_.Shown().size(), shownBefore + 1) << typed;
    const ShownWindow& error = robot_.Shown().back();
    EXPECT_EQ(error.title, L"Error in creation directory");
    EXPECT_EQ(error.text, L"Folder name:\n'" + std::wstring(typed) + L"'\n");
  }
  StopWatching();
}
