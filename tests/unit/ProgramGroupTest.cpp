// Shortcuts, the program group and the removal of folders.
#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "components/ProgramGroupContent.h"
#include "components/UtilityCatalogue.h"
#include "components/UtilitySelection.h"
#include "foundation/FolderTree.h"
#include "engine/ProgramGroup.h"
#include "engine/ShellFolderValues.h"
#include "engine/ShellLink.h"
#include "log/UninstallLog.h"
#include "log/records/LogRecords.h"

namespace {

// Holds the shell folder paths as values that may contain environment variables. ProgramGroupTest
// replaces "Common Startup" here for each test and puts the old value back.
constexpr wchar_t kShellFoldersKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// What ReadLink gets out of a shortcut file. The index starts at -1 so that a link never read
// cannot pass for one that uses icon 0.
struct LinkContents {
  std::wstring target, arguments, workingFolder, iconFile;
  int iconIndex = -1;
};

// Reads a saved shortcut back through the shell.
bool ReadLink(const std::wstring& linkFile, LinkContents* contents) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* file = nullptr;
  // The second call runs only if the first succeeded, so file is never used while null.
  bool read = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
              SUCCEEDED(file->Load(linkFile.c_str(), STGM_READ));
  if (read) {
    wchar_t text[1024];
    // SLGP_RAWPATH asks for the path as stored, without expanding environment variables in it.
    link->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
    contents->target = text;
    link->GetArguments(text, 1024);
    contents->arguments = text;
    link->GetWorkingDirectory(text, 1024);
    contents->workingFolder = text;
    link->GetIconLocation(text, 1024, &contents->iconIndex);
    contents->iconFile = text;
  }
  // Still null if the interface was refused. Both references are released whether or not the load
  // worked.
  if (file) file->Release();
  link->Release();
  return read;
}

// Under Wine, each saved shortcut starts a menu builder that opens the link and its folder for a while; a test that
// rebuilds a folder it has just filled would race it. Wine's load order disables it for the time of the test;
// Windows has no such key.
class WineMenuBuilderOff {
 public:
  WineMenuBuilderOff() {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key_, nullptr) != ERROR_SUCCESS) {
      // A null key tells the destructor that there is nothing to close, and added_ is still false,
      // so nothing is deleted either.
      key_ = nullptr;
      return;
    }
    // A value that was there before belongs to the user's own setup. Returning with added_ false
    // keeps the destructor from deleting it.
    if (RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) return;  // set already
    added_ = RegSetValueExW(key_, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t)) ==
             ERROR_SUCCESS;
  }
  ~WineMenuBuilderOff() {
    if (added_) RegDeleteValueW(key_, kValue);
    if (key_) RegCloseKey(key_);
  }
  // A copy would delete the value and close the same key handle a second time.
  WineMenuBuilderOff(const WineMenuBuilderOff&) = delete;
  WineMenuBuilderOff& operator=(const WineMenuBuilderOff&) = delete;

 private:
  static constexpr const wchar_t* kValue = L"winemenubuilder.exe";
  HKEY key_ = nullptr;
  bool added_ = false;
};

// Gives each test a program file to link to, a folder for the links and COM on the test's thread.
// ProgramGroupTest builds on it.
class ShortcutTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The result is kept because each successful CoInitialize, S_FALSE included, needs one
    // CoUninitialize, and a failed one must have none.
    com_ = CoInitialize(nullptr);
    MakeFolders(Install());
    MakeFolders(Root() + L"Links\\");
    // A text file is enough as a target: the shortcuts are saved and read back, never started.
    ASSERT_TRUE(WriteTextFile(Install() + L"Quellsafe.exe", "program"));
  }
  void TearDown() override {
    if (SUCCEEDED(com_)) CoUninitialize();
    EngineTest::TearDown();
  }
  std::wstring Target() const { return Install() + L"Quellsafe.exe"; }
  std::wstring Link(const wchar_t* name) const { return Root() + L"Links\\" + name + L".lnk"; }
  // Starts as a failure, so that TearDown does not close COM if SetUp ended before opening it.
  HRESULT com_ = E_FAIL;
  // As a member it is built before SetUp and destroyed after TearDown, so it covers each shortcut
  // a test saves.
  WineMenuBuilderOff noMenuBuilder_;
};

TEST_F(ShortcutTest, BothInterfacesSaveEveryPropertyAndRecordTheLink) {
  struct Case {
    LinkInterface through;
    const wchar_t* name;
    int recordsAfterTwoRuns;  // the narrow interface adds its record without looking for it
  };
  for (const Case& c : {Case{LinkInterface::Wide, L"Wide", 1}, Case{LinkInterface::Narrow, L"Narrow", 2}}) {
    const std::wstring link = Link(c.name);
    const std::wstring icons = Install() + L"QSKeyMan.dll";
    // The second run saves over the same file. It shows whether an existing record is found: the
    // log then holds one record for the wide interface and two for the narrow one.
    for (int run = 0; run < 2; ++run) {
      ASSERT_TRUE(CreateFileLinkThrough(c.through, Target().c_str(), link.c_str(), L"About", L"ShowQSKeyMan", 5,
                                        Install().c_str(), icons.c_str()))
          << c.name;
    }
    // Read after both runs, so the properties are those of the overwritten link.
    LinkContents saved;
    ASSERT_TRUE(ReadLink(link, &saved)) << c.name;
    EXPECT_EQ(saved.target, Target()) << c.name;
    EXPECT_EQ(saved.arguments, L"ShowQSKeyMan") << c.name;
    EXPECT_EQ(saved.workingFolder, Install()) << c.name;
    EXPECT_EQ(saved.iconFile, icons) << c.name;
    EXPECT_EQ(saved.iconIndex, 5) << c.name;
    EXPECT_EQ(CountLogRecords(LogPath(), kLogKindShortcut, link, false), c.recordsAfterTwoRuns) << c.name;
  }
}

TEST_F(ShortcutTest, AnIconIndexWithoutIconFileTakesTheTargetsIcon) {
  const std::wstring link = Link(L"Indexed");
  // The index 2 comes with a null icon file, so the target's path has to be filled in for it. The
  // null arguments must read back as empty text.
  ASSERT_TRUE(CreateFileLink(Target().c_str(), link.c_str(), nullptr, nullptr, 2, nullptr, nullptr));
  LinkContents saved;
  ASSERT_TRUE(ReadLink(link, &saved));
  EXPECT_EQ(saved.iconFile, Target());
  EXPECT_EQ(saved.iconIndex, 2);
  EXPECT_EQ(saved.arguments, L"");
}

TEST_F(ShortcutTest, ALinkThatCannotBeSavedAsksWhetherToGoOn) {
  // The parent folder is never made, so saving the link must fail.
  const std::wstring link = Root() + L"Missing folder\\Control Panel.lnk";
  // The answer becomes the result: Yes returns true and the installation goes on, No returns
  // false. A new robot in each round keeps the count at one box.
  for (int answer : {IDYES, IDNO}) {
    Robot robot;
    robot.AnswerWith(L"Error in creating file link", answer);
    // Started before the call, because the message box holds up this thread until something
    // answers it.
    robot.StartInProcess();
    const bool result = CreateFileLink(Target().c_str(), link.c_str(), nullptr, nullptr, 0, nullptr, nullptr);
    robot.Stop();
    EXPECT_EQ(result, answer == IDYES);
    ASSERT_EQ(robot.Shown().size(), 1u);
    const ShownWindow& box = robot.Shown()[0];
    EXPECT_EQ(box.title, L"Error in creating file link");
    EXPECT_EQ(box.text, link + L"\n\nDo you want to continue installation?");
    EXPECT_EQ(box.icon, L"question");
  }
  // Recorded before the save was tried: the record names a link that is not there, which the uninstaller passes.
  EXPECT_FALSE(FileExists(link));
}

// Without the wide interface (here: on a thread where COM was never set up, so no interface can be had) the
// link is tried through the narrow one, and its failure carries the narrow caption.
TEST_F(ShortcutTest, WithoutTheWideInterfaceTheNarrowOneIsTriedAndNamedInTheCaption) {
  const std::wstring link = Link(L"Narrow fallback");
  Robot robot;
  robot.AnswerWith(L"Error in creating file link", IDYES);
  robot.StartInProcess();
  bool result = false;
  // COM is set up per thread, so the CoInitialize in SetUp does not help this one. The lambda
  // writes result by reference, which is why the thread is joined before result is read.
  std::thread withoutCom([&] {
    result = CreateFileLink(Target().c_str(), link.c_str(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  withoutCom.join();
  robot.Stop();
  EXPECT_TRUE(result);  // Yes: the installation goes on without it
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(robot.Shown()[0].title, L"Error in creating file link (A)");
  EXPECT_EQ(robot.Shown()[0].text, link + L"\n\nDo you want to continue installation?");
  // Unlike the wide interface's failed save above, the failure here leaves no record in the log.
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindShortcut, link, false), 0);
}

// A thread whose COM is set up for another model cannot take it as the group step needs it: string 20, and no
// group.
TEST_F(ShortcutTest, ComThatCannotBeInitialisedStopsTheGroupStep) {
  lstrcpyW(app_->programsFolder, (Root() + L"Programs\\").c_str());
  const std::wstring group = Root() + L"Programs\\Quellsafe";
  Robot robot;
  robot.StartInProcess();
  bool result = true;
  std::thread otherModel([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    result = CreateProgramGroup(nullptr, group.c_str(), CreateProgramGroupContent);
    CoUninitialize();
  });
  otherModel.join();
  robot.Stop();
  EXPECT_FALSE(result);
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(robot.Shown()[0].title, L"Setup error");
  EXPECT_EQ(robot.Shown()[0].text, L"Cannot initialize the Component Object Model(COM) library.");
  EXPECT_EQ(robot.Shown()[0].icon, L"stop");
  EXPECT_EQ(GetFileAttributesW(group.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FolderTreeTest, RemovesNestedFoldersAndReadOnlyFiles) {
  ScratchFolder scratch;
  const std::wstring top = scratch.Path() + L"Group\\";
  MakeFolders(top + L"Sub\\Deeper\\");
  ASSERT_TRUE(WriteTextFile(top + L"mine.txt", "added by the user"));
  ASSERT_TRUE(WriteTextFile(top + L"Sub\\Deeper\\locked.txt", "read-only"));
  // Windows refuses to delete a read-only file, so the removal has to clear the attribute first.
  // The folder Sub gets it as well to cover the same case for folders.
  SetFileAttributesW((top + L"Sub\\Deeper\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((top + L"Sub").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);

  // With false as the second argument nothing inside is touched, so the call fails on a folder
  // that still has contents.
  EXPECT_FALSE(RemoveFolderTree(top.c_str(), false));  // not empty: only the folder itself is tried
  EXPECT_TRUE(FileExists(top + L"mine.txt"));
  EXPECT_TRUE(RemoveFolderTree(top.c_str(), true));
  EXPECT_EQ(Attributes(top), INVALID_FILE_ATTRIBUTES);
  // A folder that does not exist counts as removed, so a caller need not check for it first.
  EXPECT_TRUE(RemoveFolderTree(top.c_str(), true));  // already gone
}

// A link met in a folder being removed goes as a link: what it points at stays. Wine 8 makes no junctions
// (FSCTL_SET_REPARSE_POINT is not supported) and does not follow its folder links, so the walk is told that a real
// folder holding someone else's file is one.
TEST(FolderTreeTest, LinksAreRemovedAsLinksAndNeverEntered) {
  ScratchFolder scratch;
  const std::wstring top = scratch.Path() + L"Download\\";
  MakeFolders(top + L"German\\");
  MakeFolders(scratch.Path() + L"Group\\");
  ASSERT_TRUE(WriteTextFile(top + L"German\\precious.txt", "someone else's"));
  ASSERT_TRUE(WriteTextFile(top + L"setup.exe.txt", "downloaded"));
  ASSERT_TRUE(WriteTextFile(scratch.Path() + L"Group\\precious.lnk", "someone else's"));
  // Static because the lambda below captures nothing and can only reach variables with static
  // storage.
  static std::wstring links[2];
  links[0] = top + L"German";
  links[1] = scratch.Path() + L"Group";
  const FolderTreeProbes saved = ActiveFolderTreeProbes();
  // The probe receives a path and the attributes found for it. It adds the reparse bit for the two
  // folders in links and passes other paths through unchanged, so setup.exe.txt is still seen as a
  // plain file.
  ActiveFolderTreeProbes().attributes = [](const wchar_t* path, DWORD found) {
    for (const std::wstring& link : links)
      if (lstrcmpiW(path, link.c_str()) == 0) return found | FILE_ATTRIBUTE_REPARSE_POINT;
    return found;
  };
  // The results are not checked: the pretended links are real folders with a file in them, which
  // cannot be taken away as true links would be. What counts is which files are left.
  RemoveFolderTree(top.c_str(), true);
  RemoveFolderTree((scratch.Path() + L"Group").c_str(), true);  // the folder to remove is itself a link
  // The probes are shared state, so they are put back before the checks and later tests see real
  // attributes again.
  ActiveFolderTreeProbes() = saved;
  EXPECT_EQ(Attributes(top + L"setup.exe.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(FileExists(top + L"German\\precious.txt"));
  EXPECT_TRUE(FileExists(scratch.Path() + L"Group\\precious.lnk"));
}

// The earlier program group an upgrade removes is named by the earlier log: only a folder inside the Programs folder
// is one.
TEST(ProgramGroupPlace, OnlyFoldersInsideTheProgramsFolderAreGroups) {
  const wchar_t* programs = L"C:\\ProgramData\\Start Menu\\Programs\\";
  // Case does not matter, and a deeper folder is still inside. The Programs folder itself is not a
  // group, with or without its backslash. "Programs Old" only shares the beginning of the name.
  // Paths with "." or ".." parts, an empty part or forward slashes are refused, since they could
  // lead elsewhere once resolved.
  struct {
    const wchar_t* folder;
    bool inside;
  } cases[] = {
      {L"C:\\ProgramData\\Start Menu\\Programs\\Quellsafe", true},
      {L"c:\\programdata\\start menu\\programs\\Tarvel\\Quellsafe 7", true},
      {L"C:\\ProgramData\\Start Menu\\Programs", false},
      {L"C:\\ProgramData\\Start Menu\\Programs\\", false},
      {L"C:\\ProgramData\\Start Menu\\Programs Old\\Quellsafe", false},
      {L"C:\\ProgramData\\Start Menu\\Programs\\..\\..\\..\\Windows\\System32", false},
      {L"C:\\ProgramData\\Start Menu\\Programs\\.\\Quellsafe", false},
      {L"C:\\ProgramData\\Start Menu\\Programs\\Q\\\\Quellsafe", false},
      {L"C:\\ProgramData\\Start Menu\\Programs\\Q/../../x", false},
      {L"C:\\Windows\\System32", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInsideProgramsFolder(c.folder, programs), c.inside) << c.folder;
  // Each path begins with an empty text, so an unknown Programs folder must make the answer false
  // rather than let everything through.
  EXPECT_FALSE(IsInsideProgramsFolder(L"C:\\Quellsafe", L""));
}

// The group in a scratch programs menu; the startup folder named by the registry for the time of the test.
class ProgramGroupTest : public ShortcutTest {
 protected:
  void SetUp() override {
    ShortcutTest::SetUp();
    // The utility table is shared by all tests in the process, so choices are reset before and
    // after each one.
    ResetUtilitySelection();
    app_->isNT = true;
    lstrcpynW(app_->programsFolder, (Root() + L"Programs\\").c_str(), kPathChars);
    lstrcpyW(app_->programGroupName, L"Quellsafe");
    lstrcpyW(app_->mainProgramName, L"Quellsafe.exe");
    // These are the files the shortcuts point at. They must exist, because a missing target fails
    // the whole step, as AMissingTargetFailsTheStepWithItsMessage shows.
    for (const wchar_t* file : {L"Quellsafe.chm", L"QSSrvMan.exe", L"QSUpdt.exe", L"QSWipe.chm", L"QSWipeTM.exe",
                                L"QSWipe.exe", L"QSArchive\\QSArchive.chm", L"QSArchive\\QSArchive.exe",
                                L"Pagecloak\\Pagecloak.exe", L"Pagecloak\\Pagecloak.hlp", L"QS_VE\\QSVE.chm",
                                L"QS_VE\\QSFMgr.exe"}) {
      // The full file path is passed, but only the folders before the last backslash are made;
      // otherwise the write below would meet a folder with the file's name.
      MakeFolders(Install() + file);
      ASSERT_TRUE(WriteTextFile(Install() + file, "installed"));
    }
    // Goes in as the buffer size in bytes and comes back as the size of the stored value, which
    // TearDown needs to write it back unchanged.
    DWORD size = sizeof savedStartup_;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kShellFoldersKey, 0, KEY_READ | KEY_WRITE, &key), ERROR_SUCCESS);
    // False means that there was nothing to restore, and TearDown then deletes the test's value
    // instead of writing one.
    hadStartup_ = RegQueryValueExW(key, L"Common Startup", nullptr, &savedType_,
                                   reinterpret_cast<BYTE*>(savedStartup_), &size) == ERROR_SUCCESS;
    savedSize_ = size;
    // Through a variable, as Windows writes it, to a folder that does not exist yet.
    SetEnvironmentVariableW(L"QS_TEST_ROOT", Root().c_str());
    const wchar_t startup[] = L"%QS_TEST_ROOT%Startup";
    // The text is an array, so sizeof gives its bytes with the terminator: 21 characters and the
    // terminator make 44 bytes. REG_EXPAND_SZ marks the variable in it for expansion.
    RegSetValueExW(key, L"Common Startup", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(startup), sizeof startup);
    RegCloseKey(key);
  }
  void TearDown() override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kShellFoldersKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
      // The old type is written back with the bytes, so a value with variables in it stays
      // expandable.
      if (hadStartup_) RegSetValueExW(key, L"Common Startup", 0, savedType_, reinterpret_cast<BYTE*>(savedStartup_), savedSize_);
      else RegDeleteValueW(key, L"Common Startup");
      RegCloseKey(key);
    }
    ResetUtilitySelection();
    ShortcutTest::TearDown();
  }
  // Ticks or clears a utility as a user would on the selection page. The name must be in the
  // table, since the index found is used unchecked.
  void Choose(const wchar_t* name, bool chosen) {
    UtilityTable()[FindUtility(name)].isChecked = chosen ? 1 : 0;
  }
  std::wstring Group() const { return Root() + L"Programs\\Quellsafe"; }

  bool hadStartup_ = false;
  DWORD savedType_ = 0;
  DWORD savedSize_ = 0;
  wchar_t savedStartup_[MAX_PATH] = {};
};

TEST_F(ProgramGroupTest, GetShellFolderExpandsTheValueAndEndsItWithABackslash) {
  wchar_t path[MAX_PATH];
  ASSERT_TRUE(GetShellFolder(L"Common Startup", path));
  // Root() ends with a backslash, so %QS_TEST_ROOT%Startup expands to the Startup folder under it.
  // The stored value has no backslash at its end; the function adds it.
  EXPECT_EQ(std::wstring(path), Root() + L"Startup\\");
  EXPECT_FALSE(GetShellFolder(L"No Such Shell Folder", path));
  // The buffer still held the path from the first call, so a failed lookup must clear it.
  EXPECT_STREQ(path, L"");
}

TEST_F(ProgramGroupTest, RebuildsTheGroupWithTheChosenUtilitiesAndRecordsEverything) {
  // A group this log made before, with a file the user added and the folder of a utility that is left out now.
  for (const wchar_t* name : {kEncryptedArchiveName, kWipeUtilitiesName, kSwapEncryptionName, kVolumeEncryptionName})
    Choose(name, true);
  // The first run makes the group and records it. That record lets the second run treat the folder
  // as the product's own and rebuild it.
  ASSERT_TRUE(CreateProgramGroupContent(Group().c_str(), Install().c_str())) << Transcript();
  ASSERT_TRUE(WriteTextFile(Group() + L"\\My notes.txt", "mine"));
  // Checked here so that the missing folder after the second run proves a removal, not that it was
  // never made.
  ASSERT_TRUE(FileExists(Group() + L"\\Encrypted Archive\\QSArchive.lnk"));
  Choose(kEncryptedArchiveName, false);

  ASSERT_TRUE(CreateProgramGroupContent(Group().c_str(), Install().c_str())) << Transcript();

  // Rebuilding clears the whole folder, so a file the user put into the product's own group goes
  // with it.
  EXPECT_FALSE(FileExists(Group() + L"\\My notes.txt"));
  EXPECT_EQ(Attributes(Group() + L"\\Encrypted Archive"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindProgramGroup, Group(), false), 1);
  struct Expected {
    const wchar_t* link;
    std::wstring target, arguments, workingFolder;
  };
  const std::wstring wipeTarget = Install() + L"QSWipe.exe";
  // Help links have no working folder, and programs in a subfolder start in that subfolder. The
  // key manager is the main program started with an argument, and QSWipe gets "info" but no
  // working folder.
  const Expected expected[] = {
      {L"Quellsafe Control Panel.lnk", Install() + L"Quellsafe.exe", L"", Install()},
      {L"Quellsafe Help.lnk", Install() + L"Quellsafe.chm", L"", L""},
      {L"Quellsafe Plug-in Manager.lnk", Install() + L"QSSrvMan.exe", L"", Install()},
      {L"QS Key Manager.lnk", Install() + L"Quellsafe.exe", L"ShowQSKeyMan", Install()},
      {L"Automatic Update.lnk", Install() + L"QSUpdt.exe", L"", Install()},
      {L"Wipe utilities\\QSWipe Help.lnk", Install() + L"QSWipe.chm", L"", L""},
      {L"Wipe utilities\\QSWipe Task Manager.lnk", Install() + L"QSWipeTM.exe", L"", Install()},
      {L"Wipe utilities\\QSWipe.lnk", wipeTarget, L"info", L""},
      {L"Volume encryption\\Quellsafe Volume Encryption Help.lnk", Install() + L"QS_VE\\QSVE.chm", L"", L""},
      {L"Volume encryption\\Quellsafe Volume Encryption Manager.lnk", Install() + L"QS_VE\\QSFMgr.exe", L"",
       Install() + L"QS_VE\\"},
      {L"Swap file encryption\\Page Cloak Help.lnk", Install() + L"Pagecloak\\Pagecloak.hlp", L"", L""},
      {L"Swap file encryption\\Page Cloak.lnk", Install() + L"Pagecloak\\Pagecloak.exe", L"", Install() + L"Pagecloak\\"},
  };
  for (const Expected& e : expected) {
    const std::wstring link = Group() + L"\\" + e.link;
    LinkContents saved;
    ASSERT_TRUE(ReadLink(link, &saved)) << e.link;
    EXPECT_EQ(saved.target, e.target) << e.link;
    EXPECT_EQ(saved.arguments, e.arguments) << e.link;
    EXPECT_EQ(saved.workingFolder, e.workingFolder) << e.link;
    // One record for each link after two runs, so the rebuild finds the earlier records instead of
    // adding to them.
    EXPECT_EQ(CountLogRecords(LogPath(), kLogKindShortcut, link, false), 1) << e.link;
  }
  LinkContents wipe;
  ASSERT_TRUE(ReadLink(Group() + L"\\Wipe utilities\\QSWipe.lnk", &wipe));
  // The icon comes from the shared folder, not from the installation folder that holds the link's
  // target.
  EXPECT_EQ(wipe.iconFile, Root() + L"Tarvel\\Shared\\QSWipe.dll");
  EXPECT_EQ(wipe.iconIndex, 2);

  // The startup folder did not exist: it is made and recorded for removal.
  const std::wstring startup = Root() + L"Startup\\";
  // The record holds the folder with its closing backslash, so the search text needs it too.
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindGroupFolder, startup, false), 1);
  LinkContents autoOpen;
  ASSERT_TRUE(ReadLink(startup + L"Quellsafe Auto Open.lnk", &autoOpen));
  EXPECT_EQ(autoOpen.arguments, L"AutoOpen");
  EXPECT_EQ(autoOpen.iconIndex, 1);
  EXPECT_EQ(autoOpen.workingFolder, Install());

  // The second run over the same log recorded nothing twice.
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindShortcut, Group() + L"\\Quellsafe Help.lnk", false), 1);
}

TEST_F(ProgramGroupTest, SeparatelyInstalledUtilitiesKeepTheirFolderAndUnavailableOnesGetNone) {
  MakeFolders(Group() + L"\\Encrypted Archive\\");
  ASSERT_TRUE(WriteTextFile(Group() + L"\\Encrypted Archive\\Own.lnk", "its own setup's"));
  EmbeddedUtility& archive = UtilityTable()[FindUtility(kEncryptedArchiveName)];
  archive.isChecked = 0;
  // Unticked alone would mean no folder, as in the rebuild above. This flag says that the utility
  // has its own setup, so its folder and the link in it stay, and no QSArchive link is added.
  archive.wasSeparatelyInstalled = 1;
  // Chosen by a silent run on a system that cannot run it.
  EmbeddedUtility& volume = UtilityTable()[FindUtility(kVolumeEncryptionName)];
  volume.isChecked = 1;
  // A ticked utility that is not enabled gets no links, and no empty folder is left for it in the
  // menu.
  volume.enabled = 0;
  ASSERT_TRUE(CreateProgramGroupContent(Group().c_str(), Install().c_str()));
  EXPECT_TRUE(FileExists(Group() + L"\\Encrypted Archive\\Own.lnk"));
  EXPECT_FALSE(FileExists(Group() + L"\\Encrypted Archive\\QSArchive.lnk"));
  EXPECT_EQ(Attributes(Group() + L"\\Volume encryption"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ProgramGroupTest, WithoutItsOwnHelpPageCloakHelpOpensItsPageOfTheProductHelp) {
  Choose(kSwapEncryptionName, true);
  // SetUp made the file, so it is deleted here to force the other way of opening the help.
  DeleteFileW((Install() + L"Pagecloak\\Pagecloak.hlp").c_str());
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring viewer = std::wstring(windows) + L"\\HH.exe";
  ASSERT_TRUE(FileExists(viewer)) << "the HTML Help viewer of the Windows folder";
  ASSERT_TRUE(CreateProgramGroupContent(Group().c_str(), Install().c_str()));
  LinkContents help;
  ASSERT_TRUE(ReadLink(Group() + L"\\Swap file encryption\\Page Cloak Help.lnk", &help));
  // Compared without regard to case, since the Windows folder and the viewer may be spelled with
  // different capitals.
  EXPECT_EQ(lstrcmpiW(help.target.c_str(), viewer.c_str()), 0) << help.target;
  // The page is named inside the product's help file after "::". The quotes keep the argument
  // whole when the installation path contains spaces.
  EXPECT_EQ(help.arguments,
            L"\"" + Install() + L"Quellsafe.chm::/HTML_Help/html/14_Quellsafe_utilities/04_Pagecloak.htm\"");
}

TEST_F(ProgramGroupTest, AnExistingFolderNotMadeForTheProductKeepsWhatItHolds) {
  // The folder is made directly, without a record in the log, so nothing marks it as the product's
  // group.
  MakeFolders(Group() + L"\\");
  ASSERT_TRUE(WriteTextFile(Group() + L"\\Other.lnk", "someone else's"));
  ASSERT_TRUE(CreateProgramGroupContent(Group().c_str(), Install().c_str()));
  EXPECT_TRUE(FileExists(Group() + L"\\Other.lnk"));
  EXPECT_TRUE(FileExists(Group() + L"\\Quellsafe Control Panel.lnk"));
  // Not the product's group: the uninstaller removes the shortcuts, not the folder.
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindProgramGroup, Group(), false), 0);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindGroupFolder, Group(), false), 0);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindShortcut, Group() + L"\\Quellsafe Control Panel.lnk", false), 1);
}

// A folder of that name that others may change is judged when the group is made, though it is not the product's:
// the shortcuts an administrator starts would lie where anyone can replace them. Nothing is put into it.
TEST_F(ProgramGroupTest, AnExistingFolderOthersCanChangeIsRefused) {
  MakeFolders(Group() + L"\\");
  PSECURITY_DESCRIPTOR open = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open,
                                                                   nullptr));
  PACL list = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  GetSecurityDescriptorDacl(open, &present, &list, &defaulted);
  std::wstring group = Group();
  ASSERT_EQ(SetNamedSecurityInfoW(group.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, list,
                                  nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(open);
  EXPECT_FALSE(CreateProgramGroupContent(Group().c_str(), Install().c_str()));
  EXPECT_FALSE(FileExists(Group() + L"\\Quellsafe Control Panel.lnk"));
}

TEST_F(ProgramGroupTest, AGroupWithoutNameNeverEmptiesTheProgramsMenu) {
  const std::wstring programs = Root() + L"Programs\\";
  MakeFolders(programs + L"Other Product\\");
  ASSERT_TRUE(WriteTextFile(programs + L"Other Product\\Other.lnk", "someone else's"));
  // With an empty group name the group path is the Programs folder itself. Clearing it as an old
  // group would delete the menus of other products, so the links are only added beside them.
  ASSERT_TRUE(CreateProgramGroupContent(programs.c_str(), Install().c_str()));
  EXPECT_TRUE(FileExists(programs + L"Other Product\\Other.lnk"));
  EXPECT_TRUE(FileExists(programs + L"Quellsafe Control Panel.lnk"));
}

// The key manager's shortcut that cannot be saved (a folder of its name stands in the user's group), and No to
// going on: "CreateLink FALSE" names it, and the step ends there.
TEST_F(ProgramGroupTest, AKeyManagerShortcutThatCannotBeMadeIsCreateLinkFalse) {
  const std::wstring link = Group() + L"\\QS Key Manager.lnk";
  MakeFolders(link + L"\\");
  robot_.AnswerWith(L"Error in creating file link", IDNO);
  WatchMessages();
  EXPECT_FALSE(CreateProgramGroupContent(Group().c_str(), Install().c_str()));
  StopWatching();
  std::vector<std::wstring> boxes;
  for (const ShownWindow& box : robot_.Shown())
    boxes.push_back(box.title + L"|" + box.text + L"|" + box.icon + L"|" + box.buttons);
  EXPECT_EQ(boxes, (std::vector<std::wstring>{
                       L"Error in creating file link|" + link + L"\n\nDo you want to continue installation?|question|Yes,No",
                       L"CreateLink FALSE|" + link + L"|none|OK"}));
  EXPECT_TRUE(FileExists(Group() + L"\\Quellsafe Control Panel.lnk"));
}

TEST_F(ProgramGroupTest, AMissingTargetFailsTheStepWithItsMessage) {
  DeleteFileW((Install() + L"QSUpdt.exe").c_str());
  robot_.AnswerWith(L"Setup Error", IDOK);
  WatchMessages();
  EXPECT_FALSE(CreateProgramGroup(nullptr, Group().c_str(), CreateProgramGroupContent));
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].title, L"Setup Error");
  EXPECT_EQ(robot_.Shown()[0].text, L"Program Group creation failed...");
  EXPECT_EQ(robot_.Shown()[0].icon, L"stop");
}

}  // namespace
