// The encrypted archive's registry action and the frame every utility action runs in.
#include <string>

#include "EngineFixture.h"
#include "log/records/LogRecords.h"
#include "log/records/UndoDispatch.h"
#include "components/ArchiveActions.h"
#include "components/UtilityCatalogue.h"
#include "components/UtilityFiles.h"
#include "components/UtilitySelection.h"
#include "components/UtilityStepGuard.h"
#include "log/UninstallLog.h"

namespace {

constexpr wchar_t kAppPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QSArchive.exe";

// A key that cannot be opened for reading counts as absent, whatever the reason.
bool HasKey(HKEY root, const wchar_t* key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

// Gives each test a source folder holding the archive program and a shared-files list that names
// it, with the catalogue loaded from that state. The tests write to the real registry hives, so
// the teardown removes the keys again even when a test stopped halfway.
class ArchiveActionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The selection outlives a single test, so it is reset both here and in the teardown to keep
    // one test's choices out of the next.
    ResetUtilitySelection();
    // The maker's name becomes part of the expected registry paths and of the file type's
    // description below.
    lstrcpyW(app_->makerName, L"Tarvel");
    MakeFolders(Source() + L"Program Files\\QSArchive\\");
    ASSERT_TRUE(WriteTextFile(Source() + L"Program Files\\QSArchive\\QSArchive.exe", "program"));
    ASSERT_TRUE(WriteTextFile(Source() + L"sharedFiles.txt", "[Encrypted Archive]\r\nProgram Files\\QSArchive\r\n"));
    ASSERT_TRUE(LoadUtilityCatalogue());
  }
  void TearDown() override {
    // RegDeleteKeyW refuses a key that still has subkeys, so ShellNew has to go before its parent.
    for (const wchar_t* key : {L".qsa\\ShellNew", L".qsa"}) RegDeleteKeyW(HKEY_CLASSES_ROOT, key);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"QSArchive.Document");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\QSArchive");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Tarvel\\QSArchive");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAppPath);
    ResetUtilitySelection();
    EngineTest::TearDown();
  }
  void Choose(bool chosen) { UtilityTable()[FindUtility(kEncryptedArchiveName)].isChecked = chosen ? 1 : 0; }
  std::wstring ArchiveExe() const { return Install() + L"QSArchive\\QSArchive.exe"; }
};

// Runs the same action twice on one installation, first with the archive chosen and then without
// it, so the second half has real keys and files to remove.
TEST_F(ArchiveActionTest, AChosenArchiveGetsItsFileTypeAndKeysAndLosesThemWhenLeftOut) {
  Choose(true);
  ASSERT_TRUE(EncryptedArchiveAction());
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L".qsa", L""), L"QSArchive.Document");
  // Program path and argument are quoted separately, so paths with blanks stay whole on the
  // command line.
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L".qsa\\ShellNew", L"command"), L"\"" + ArchiveExe() + L"\" new \"%1\"");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L".qsa\\ShellNew", L"NullFile"), L"");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"QSArchive.Document", L""), L"Tarvel Quellsafe Archive");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"QSArchive.Document\\shellex\\DropHandler", L""), kShellExtensionClsid);
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"QSArchive.Document\\DefaultIcon", L""), ArchiveExe() + L",1");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"QSArchive.Document\\Shell\\Open", L""), L"Open with &QSArchive");
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L"QSArchive.Document\\Shell\\Open\\command", L""),
            L"\"" + ArchiveExe() + L"\" open \"%1\"");
  EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\QSArchive\\8.0"));
  EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, L"SOFTWARE\\Tarvel\\QSArchive"));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kAppPath, L""), ArchiveExe());
  for (const wchar_t* key : {L".qsa", L"QSArchive.Document", L"SOFTWARE\\Tarvel\\QSArchive"})
    EXPECT_TRUE(0 < CountLogRecords(LogPath(), kLogKindRegistryKey, key, true)) << key;

  // An upgrade that leaves the archive out: its keys, its file type and the files the copy met go.
  MakeFolders(ArchiveExe());
  ASSERT_TRUE(WriteTextFile(ArchiveExe(), "installed"));
  Choose(false);
  // Asked after the archive is unchecked and before the action runs, as the copy in an upgrade
  // would do; the folder's removal is checked at the end.
  EXPECT_FALSE(IsSharedFileNeeded((Install() + L"QSArchive").c_str(), (Source() + L"Program Files\\QSArchive").c_str()));
  ASSERT_TRUE(EncryptedArchiveAction());
  for (const wchar_t* key : {L".qsa", L"QSArchive.Document"}) EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, key)) << key;
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\QSArchive"));
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, L"SOFTWARE\\Tarvel\\QSArchive"));
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, kAppPath));
  // The folder itself must be gone, not just the program in it.
  EXPECT_EQ(Attributes(Install() + L"QSArchive"), INVALID_FILE_ATTRIBUTES);
}

// An extension key another program made keeps its default value at removal, and loses what the action put in it.
TEST_F(ArchiveActionTest, AnEarlierExtensionKeyGetsItsDefaultValueBack) {
  ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, L"Quellsafe 8.0", 0));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L".qsa", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t theirs[] = L"Other.Archive";
  RegSetValueExW(key, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(theirs), sizeof theirs);
  RegCloseKey(key);
  Choose(true);
  ASSERT_TRUE(EncryptedArchiveAction());
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L".qsa", L""), L"QSArchive.Document");

  EXPECT_EQ(UndoAsTheUninstaller(LogPath()), 0);
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, L".qsa", L""), theirs);
  EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, L".qsa\\ShellNew"));
  EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, L"QSArchive.Document"));
}

// Leaving the archive out normally deletes its keys, as the test above shows; the
// separately-installed flag has to prevent that. The .qsa key is made by hand so that there is
// something a wrong removal would take away.
TEST_F(ArchiveActionTest, ASeparatelyInstalledArchiveIsLeftAlone) {
  UtilityTable()[FindUtility(kEncryptedArchiveName)].wasSeparatelyInstalled = 1;
  Choose(false);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L".qsa", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_TRUE(EncryptedArchiveAction());
  EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, L".qsa"));
}

// Goes through both choices because the wording depends on them: a chosen archive reports an
// installation, one left out an uninstallation.
TEST_F(ArchiveActionTest, AFailedActionNamesTheUtilityAndWhatWasBeingDone) {
  for (bool chosen : {true, false}) {
    Choose(chosen);
    // A new robot for each pass starts with no recorded messages, so the count of one below holds
    // both times.
    Robot robot;
    robot.AnswerWith(L"QSSetup", IDOK);
    // Has to be running before the guard ends, since a message box holds this thread until it is
    // answered.
    robot.StartInProcess();
    {
      // The inner block sets the moment of the report: the guard is destroyed at its closing
      // brace, while the robot is still watching.
      UtilityStepGuard guard(kEncryptedArchiveName);
      guard.MarkFailed();
    }
    robot.Stop();
    // Asserted, not just expected, because the lines below index the first message and would read
    // past an empty list.
    ASSERT_EQ(robot.Shown().size(), 1u);
    EXPECT_EQ(robot.Shown()[0].title, L"QSSetup");
    EXPECT_EQ(robot.Shown()[0].text, std::wstring(L"Error in registry settings ") +
                                         (chosen ? L"installation" : L"uninstallation") + L" of Encrypted Archive");
    EXPECT_EQ(robot.Shown()[0].icon, L"stop");
  }
}

}  // namespace
