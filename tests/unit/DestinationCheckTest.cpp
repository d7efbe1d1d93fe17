// The check the destination page and silent mode make before the installation: the question, the folders it
// creates and records, and the paths it refuses.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "EngineFixture.h"
#include "engine/Folders.h"
#include "log/UninstallLog.h"
#include "ui/DestinationCheck.h"

namespace {

// Runs the check as an interactive installation, so its questions and errors appear and robot_ can
// answer them. Tests of silent mode switch app_->silent back on themselves.
class DestinationCheckTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    app_->silent = false;
    g_setup.quietOperations = false;
  }
  // Asks the uninstall log whether the folder was noted under this kind; the kind matters, as made
  // parents and the chosen folder are recorded differently.
  bool Recorded(DWORD kind, const std::wstring& path) {
    return LogFindRecord(kind, path.c_str(), nullptr, false);
  }
};

}  // namespace

TEST_F(DestinationCheckTest, NewFolderIsCreatedAfterTheQuestionAndStoredWithABackslash) {
  // Neither Tools nor the folder inside it exists yet, so one call has to make two levels. The
  // path is typed without a closing backslash to show that the stored one gains it.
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
  // Copies the text, because destinationFolder is a buffer inside app_ and a pointer to it would
  // later be compared with itself.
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
  // Null means that nothing was typed: the check takes the folder already stored in
  // app_->destinationFolder.
  EXPECT_TRUE(CheckDestination(nullptr));
  StopWatching();
  EXPECT_EQ(Transcript(), L"");
  EXPECT_TRUE(FolderExists(chosen.c_str()));
}

TEST_F(DestinationCheckTest, PathsThatAreNotFullyQualifiedAreRefusedWithTheFolderError) {
  WatchMessages();
  // In order: nothing at all, a relative name, a path without a drive, a path relative to the
  // current folder of drive C, and the start of a network path with no server.
  for (const wchar_t* typed : {L"", L"Quellsafe", L"\\Quellsafe", L"C:Quellsafe", L"\\\\"}) {
    const size_t shownBefore = robot_.Shown().size();
    EXPECT_FALSE(CheckDestination(typed)) << typed;
    // Stops the test when no window was added, since back() below would then read an older message
    // or an empty list.
    ASSERT_EQ(robot_.Shown().size(), shownBefore + 1) << typed;
    const ShownWindow& error = robot_.Shown().back();
    EXPECT_EQ(error.title, L"Error in creation directory");
    EXPECT_EQ(error.text, L"Folder name:\n'" + std::wstring(typed) + L"'\n");
  }
  StopWatching();
}

namespace {

// Everyone may change the folder: Wine keeps that much of an access list, as the folder's Unix mode.
bool OpenToEveryone(const std::wstring& folder) {
  PSECURITY_DESCRIPTOR open = nullptr;
  // The one entry allows (A) full access (FA) to Everyone (WD) and is inherited by files and
  // subfolders (OICI).
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open, nullptr))
    return false;
  PACL list = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  // The list points into the descriptor and is no copy, so the descriptor may be freed only after
  // the list has been applied.
  GetSecurityDescriptorDacl(open, &present, &list, &defaulted);
  // SetNamedSecurityInfoW takes a pointer to writable characters, hence the copy of the constant
  // path.
  std::wstring path = folder;
  const DWORD result =
      SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, list, nullptr);
  LocalFree(open);
  return result == ERROR_SUCCESS;
}

}  // namespace

// A folder users can change, or one inside it, is refused with its message before anything is made; the shared
// folder beside the install folder counts too.
TEST_F(DestinationCheckTest, FolderOthersCanChangeIsRefusedBeforeAnythingIsMade) {
  const std::wstring open = Root() + L"Open";
  ASSERT_TRUE(CreateDirectoryW(open.c_str(), nullptr));
  ASSERT_TRUE(OpenToEveryone(open));
  // This folder keeps its own access list and only Shared inside it is opened, so a refusal can
  // come only from the shared folder.
  const std::wstring besideShared = Root() + L"Beside";
  ASSERT_TRUE(CreateDirectoryW(besideShared.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((besideShared + L"\\Shared").c_str(), nullptr));
  ASSERT_TRUE(OpenToEveryone(besideShared + L"\\Shared"));
  // The message names the folder that is open, not always the typed one: Open\Quellsafe does not
  // exist yet and is refused because of Open, and Beside\Quellsafe because of Beside\Shared.
  struct {
    std::wstring typed;
    std::wstring named;  // the folder the message names
  } cases[] = {{open, open}, {open + L"\\Quellsafe", open}, {besideShared + L"\\Quellsafe", besideShared + L"\\Shared"}};
  const std::wstring before = app_->destinationFolder;
  WatchMessages();
  for (const auto& c : cases) {
    const size_t shownBefore = robot_.Shown().size();
    EXPECT_FALSE(CheckDestination(c.typed.c_str())) << c.typed;
    ASSERT_EQ(robot_.Shown().size(), shownBefore + 1) << c.typed;
    EXPECT_EQ(robot_.Shown().back().text.rfind(L"Users without administrator rights can change the folder\n'" +
                                                    c.named + L"'.\n",
                                                0),
              0u)
        << robot_.Shown().back().text;
  }
  StopWatching();
  // The first case has no such check, because its typed folder was made by the test itself.
  EXPECT_FALSE(FolderExists((open + L"\\Quellsafe").c_str()));
  EXPECT_FALSE(FolderExists((besideShared + L"\\Quellsafe").c_str()));
  EXPECT_EQ(std::wstring(app_->destinationFolder), before);
}

// What is there when a folder is made, or appears while it is made (the system answers "already exists"), is judged
// as it is at that moment, never taken as made: a folder others can change, or a file, is refused and not recorded
// as the installation's; a folder the call makes itself is accepted.
TEST_F(DestinationCheckTest, AFolderFoundWhenItIsMadeIsJudgedNotTakenAsMade) {
  const std::wstring open = Root() + L"Appeared";
  ASSERT_TRUE(CreateDirectoryW(open.c_str(), nullptr));
  ASSERT_TRUE(OpenToEveryone(open));
  const std::wstring file = Root() + L"AFile";
  ASSERT_TRUE(WriteWholeFile(file, "x", 1));
  const std::wstring fresh = Root() + L"Fresh";

  struct {
    std::wstring folder;
    FolderRole role;
    FolderRefusal refusal;
    bool made;
  } cases[] = {
      {open, FolderRole::Holds, FolderRefusal::OthersCanChange, false},
      {open, FolderRole::Above, FolderRefusal::OthersCanChange, false},  // others may rename what it holds
      {file, FolderRole::Holds, FolderRefusal::NotAFolder, false},
      {fresh, FolderRole::Holds, FolderRefusal::None, true},
  };
  for (const auto& c : cases) {
    const FolderAtUse judged = MakeOrOpenFolder(c.folder.c_str(), nullptr, c.role);
    EXPECT_EQ(judged.refusal, c.refusal) << c.folder;
    EXPECT_EQ(judged.made, c.made) << c.folder;
  }
  // The same through the engine's folder creation, as the install, shared and group folders are made.
  for (const std::wstring& refused : {open, open + L"\\", file}) {
    EXPECT_FALSE(LFCreateDirectory(refused.c_str(), kLogKindFolderCreated)) << refused;
    EXPECT_FALSE(Recorded(kLogKindFolderCreated, refused)) << refused;
  }
  EXPECT_TRUE(LogFindRecord(kLogKindFolderFailed, (L"LFCreateDirectory( " + open + L" ), errNum 5").c_str(), nullptr,
                            false));
}

// The folder typed on the page does not exist at the check; while the question is open, someone makes it, open to
// everyone. Answered OK, it is judged as found, refused with its message, and the destination stays as it was.
TEST_F(DestinationCheckTest, AFolderMadeWhileTheQuestionIsOpenIsRefused) {
  const std::wstring typed = Root() + L"Late";
  const std::wstring before = app_->destinationFolder;
  robot_.onShown = [&typed](const ShownWindow& shown) {
    if (shown.title == L"Question" && CreateDirectoryW(typed.c_str(), nullptr)) OpenToEveryone(typed);
  };
  WatchMessages();
  EXPECT_FALSE(CheckDestination(typed.c_str()));
  StopWatching();
  robot_.onShown = nullptr;
  ASSERT_EQ(robot_.Shown().size(), 2u) << Transcript();
  EXPECT_EQ(robot_.Shown()[1].text.rfind(L"Users without administrator rights can change the folder\n'" + typed, 0),
            0u)
      << robot_.Shown()[1].text;
  EXPECT_FALSE(Recorded(kLogKindFolderCreated, typed));
  EXPECT_EQ(std::wstring(app_->destinationFolder), before);
}
