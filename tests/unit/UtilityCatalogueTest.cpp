// The utility catalogue: what the package and the machine offer, the list-file, the copy filter, the silent
// choice and the utilities page.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "components/SharedFileMap.h"
#include "components/UtilityCatalogue.h"
#include "components/UtilityFiles.h"
#include "components/UtilitySelection.h"
#include "resources/resource.h"
#include "platform/ComCtl32Dll.h"
#include "ui/WizardPages.h"

namespace {

constexpr wchar_t kArchiveEntry[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QSArchive";
constexpr int kProduct = 0, kSwap = 1, kWipe = 2, kArchive = 3, kVolume = 4;

const EmbeddedUtility& Row(int index) { return UtilityTable()[index]; }

class CatalogueTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetUtilitySelection();
    app_->isWin2000OrLater = true;
    for (const wchar_t* program : {L"Quellsafe.exe", L"Pagecloak\\Pagecloak.exe", L"QSWipeTM.exe",
                                   L"QSArchive\\QSArchive.exe", L"QS_VE\\QSFMGR.exe"}) {
      AddToPackage(std::wstring(L"Program Files\\") + program);
    }
    WriteList(
        "[Wipe utilities]\r\n"
        "Program Files\\QSWipeTM.exe\r\n"
        "Program Files\\Shared.dll\r\n"
        "[Encrypted Archive]\r\n"
        "Program Files\\QSArchive\r\n"
        "[wipe UTILITIES]\r\n"           // the same section again, continued
        "program files\\qswipetm.exe\r\n"  // already listed
        "Program Files\\QSWipe.chm\r\n"
        "[Swap file encryption]\r\n"
        "Program Files\\Shared.dll\r\n" +
        std::string("Program Files\\") + std::string(300, 'x') + "\r\n");  // too long to be a name
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kArchiveEntry);
    ResetUtilitySelection();
    EngineTest::TearDown();
  }
  void AddToPackage(const std::wstring& path) {
    MakeFolders(Source() + path);
    ASSERT_TRUE(WriteTextFile(Source() + path, "program"));
  }
  void WriteList(const std::string& text) { ASSERT_TRUE(WriteTextFile(Source() + L"sharedFiles.txt", text)); }
  static void Check(int row, bool chosen) { UtilityTable()[row].isChecked = chosen ? 1 : 0; }
};

TEST_F(CatalogueTest, ListFileSectionsAreJoinedByNameAndLongLinesIgnored) {
  ASSERT_TRUE(LoadUtilityCatalogue());
  FileSection* wipe = FindFileSection(L"WIPE utilities");
  ASSERT_NE(wipe, nullptr);
  ASSERT_EQ(wipe->files.size(), 3u);
  EXPECT_STREQ(wipe->files[2].path.c_str(), L"Program Files\\QSWipe.chm");
  ASSERT_NE(FindFileSection(L"Swap file encryption"), nullptr);
  EXPECT_EQ(FindFileSection(L"Swap file encryption")->files.size(), 1u);
  EXPECT_EQ(FindFileSection(L"Volume encryption"), nullptr);
}

TEST_F(CatalogueTest, AnUnreadableListLeavesTheMapEmptyAndIsNotReadAgain) {
  DeleteFileW((Source() + L"sharedFiles.txt").c_str());
  EXPECT_FALSE(LoadUtilityCatalogue());
  EXPECT_EQ(FindFileSection(kWipeUtilitiesName), nullptr);
  WriteList("[Wipe utilities]\r\nProgram Files\\QSWipeTM.exe\r\n");
  EXPECT_TRUE(LoadUtilityCatalogue());  // a later visit of the page lists the utilities
  EXPECT_EQ(FindFileSection(kWipeUtilitiesName), nullptr);
  EXPECT_TRUE(IsSharedFileNeeded((Install() + L"QSWipeTM.exe").c_str(),
                                 (Source() + L"Program Files\\QSWipeTM.exe").c_str()));
}

TEST_F(CatalogueTest, UtilitiesMissingFromThePackageOrInstalledOnTheirOwnAreLockedOut) {
  DeleteFileW((Source() + L"Program Files\\QSWipeTM.exe").c_str());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kArchiveEntry, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t command[] = L"C:\\QSArchive\\uninstall.exe";
  RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command), sizeof command);
  RegCloseKey(key);
  app_->isWin2000OrLater = false;  // volume encryption needs Windows 2000

  ASSERT_TRUE(LoadUtilityCatalogue());
  for (int row : {kWipe, kArchive}) {
    EXPECT_TRUE(Row(row).wasSeparatelyInstalled) << row;
    EXPECT_FALSE(Row(row).enabled) << row;
    EXPECT_TRUE(Row(row).isChecked) << row;
  }
  EXPECT_FALSE(Row(kVolume).enabled);
  EXPECT_FALSE(Row(kVolume).isChecked);
  EXPECT_FALSE(Row(kVolume).wasSeparatelyInstalled);
  EXPECT_TRUE(Row(kSwap).enabled);
  EXPECT_FALSE(Row(kProduct).wasSeparatelyInstalled);
  WString flags;
  EXPECT_STREQ(DescribeUtilityFlags(kWipe, flags),
               L"isChecked 1, enabled 0, wasInstalled 0, wasSeparatelyInstalled 1, wasSilentDisabled 0");
  EXPECT_STREQ(DescribeUtilityFlags(kUtilityCount, flags), L"");

  // A separately installed utility's files are never copied, even when listed for it.
  EXPECT_FALSE(IsSharedFileNeeded((Install() + L"QSArchive").c_str(), (Source() + L"Program Files\\QSArchive").c_str()));
}

TEST_F(CatalogueTest, SilentChoiceFollowsExclusionsAndTheEarlierInstallation) {
  struct Case {
    const char* label;
    bool upgrade;
    bool wipeInstalledBefore;
    bool wipeExcluded;
    bool wipeChosen;
  };
  const Case cases[] = {
      {"first installation", false, false, false, true},
      {"first installation, -NO", false, false, true, false},
      {"upgrade, installed before, -NO", true, true, true, true},
      {"upgrade, not installed before, -NO", true, false, true, false},
      {"upgrade, not installed before", true, false, false, true},
  };
  for (const Case& c : cases) {
    ResetUtilitySelection();
    app_->upgrade = c.upgrade;
    const std::wstring installed = Install() + L"QSWipeTM.exe";
    MakeFolders(Install());
    if (c.wipeInstalledBefore) ASSERT_TRUE(WriteTextFile(installed, "older"));
    else DeleteFileW(installed.c_str());
    if (c.wipeExcluded) ASSERT_TRUE(ExcludeUtility(L"wipe UTILITIES"));
    ApplySilentUtilityDefaults();
    EXPECT_EQ(Row(kWipe).isChecked != 0, c.wipeChosen) << c.label;
    EXPECT_TRUE(Row(kArchive).isChecked) << c.label;
  }
  EXPECT_FALSE(ExcludeUtility(L"Wipe"));
}

TEST_F(CatalogueTest, AnUpgradeStartsWithTheInstalledUtilitiesChosen) {
  app_->upgrade = true;
  for (const wchar_t* program : {L"Quellsafe.exe", L"QSArchive\\QSArchive.exe"}) {
    MakeFolders(Install() + program);
    ASSERT_TRUE(WriteTextFile(Install() + program, "older"));
  }
  ASSERT_TRUE(LoadUtilityCatalogue());
  for (int row = 0; row < kUtilityCount; ++row) {
    const bool expected = row == kProduct || row == kArchive;
    EXPECT_EQ(Row(row).wasInstalled != 0, expected) << row;
    EXPECT_EQ(Row(row).isChecked != 0, expected) << row;
  }
}

TEST_F(CatalogueTest, ListedFilesAreCopiedOnlyForAChosenUtilityAndRemovedWhenLeftOut) {
  ASSERT_TRUE(LoadUtilityCatalogue());
  Check(kWipe, false);
  Check(kSwap, true);
  auto needed = [this](const wchar_t* name) {
    return IsSharedFileNeeded((Install() + name).c_str(), (Source() + L"Program Files\\" + name).c_str());
  };
  EXPECT_FALSE(needed(L"QSWipeTM.exe"));  // only the wipe utilities list it
  EXPECT_FALSE(needed(L"qswipetm.EXE"));  // in any letter case
  EXPECT_FALSE(needed(L"QSWipe.chm"));
  EXPECT_TRUE(needed(L"Shared.dll"));     // the swap-file encryption needs it too
  EXPECT_TRUE(needed(L"Readme.txt"));     // listed nowhere
  EXPECT_FALSE(needed(L"QSArchive"));     // a folder of a utility that is not chosen
  EXPECT_TRUE(IsSharedFileNeeded(nullptr, L"Program Files\\Shared.dll"));
  EXPECT_FALSE(IsSharedFileNeeded(nullptr, L"Program Files\\QSWipeTM.exe"));

  // What an earlier installation left where the copy met these files.
  for (const wchar_t* name : {L"QSWipeTM.exe", L"QSWipe.chm", L"Shared.dll", L"QSArchive\\QSArchive.exe"}) {
    MakeFolders(Install() + name);
    ASSERT_TRUE(WriteTextFile(Install() + name, "installed"));
  }
  SetFileAttributesW((Install() + L"QSWipe.chm").c_str(), FILE_ATTRIBUTE_READONLY);
  RemoveDeselectedUtilityFiles(kWipeUtilitiesName);
  EXPECT_FALSE(FileExists(Install() + L"QSWipeTM.exe"));
  EXPECT_FALSE(FileExists(Install() + L"QSWipe.chm"));
  EXPECT_TRUE(FileExists(Install() + L"Shared.dll"));
  RemoveDeselectedUtilityFiles(kEncryptedArchiveName);
  EXPECT_EQ(Attributes(Install() + L"QSArchive"), INVALID_FILE_ATTRIBUTES);

  // Chosen after all: nothing of it goes.
  ASSERT_TRUE(WriteTextFile(Install() + L"QSWipeTM.exe", "installed"));
  Check(kWipe, true);
  RemoveDeselectedUtilityFiles(kWipeUtilitiesName);
  EXPECT_TRUE(FileExists(Install() + L"QSWipeTM.exe"));
}

TEST_F(CatalogueTest, ASeparatelyInstalledUtilityKeepsItsFiles) {
  DeleteFileW((Source() + L"Program Files\\QSArchive\\QSArchive.exe").c_str());
  ASSERT_TRUE(LoadUtilityCatalogue());
  MakeFolders(Install() + L"QSArchive\\");
  ASSERT_TRUE(WriteTextFile(Install() + L"QSArchive\\QSArchive.exe", "its own"));
  Check(kArchive, false);
  EXPECT_FALSE(IsSharedFileNeeded((Install() + L"QSArchive").c_str(), (Source() + L"Program Files\\QSArchive").c_str()));
  RemoveDeselectedUtilityFiles(kEncryptedArchiveName);
  EXPECT_TRUE(FileExists(Install() + L"QSArchive\\QSArchive.exe"));
}

BOOL CALLBACK FindUtilityList(HWND window, LPARAM param) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return TRUE;
  if (HWND list = GetDlgItem(window, IDC_UTILITY_LIST)) *reinterpret_cast<HWND*>(param) = list;
  return TRUE;
}

// The texts of the list's items on this process's utilities page now on screen, in sorted order.
std::vector<std::wstring> ListedUtilities() {
  struct Found {
    HWND list = nullptr;
  } found;
  EnumWindows(FindUtilityList, reinterpret_cast<LPARAM>(&found.list));
  std::vector<std::wstring> names;
  if (!found.list) return {L"<no list>"};
  const int count = static_cast<int>(SendMessageW(found.list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[128] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(found.list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    names.push_back(text);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The page as the user meets it: the robot clicks "Select All" and ends the page with Next.
class UtilitiesPageTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    lstrcpyW(app_->setupTitle, L"Quellsafe Setup");
    InitCommonControlsFor(ICC_LISTVIEW_CLASSES);
  }
  // Shows the page with `clicks` clicks on "Select All"; the page as first shown is in shown_, its state after
  // the clicks (as Next was pressed) in clicked_, the items it listed in listed_.
  int RunWithClicks(int clicks) {
    Robot robot;
    Step step = Step::Dialog(IDC_UTILITY_LIST);
    for (int i = 0; i < clicks; ++i) step.Click(IDC_SELECT_ALL);
    robot.Then(step.Press(IDC_NEXT));
    listed_.clear();
    robot.onShown = [this](const ShownWindow& window) {
      if (window.kind == L"DIALOG") listed_ = ListedUtilities();
    };
    robot.StartInProcess();
    const int result = RunUtilitiesPage();
    robot.Stop();
    shown_.clear();
    clicked_.clear();
    for (const ShownWindow& window : robot.Shown()) shown_ += window.Describe() + L"\n";
    const std::wstring statePrefix = L"step: dialog " + std::to_wstring(IDC_UTILITY_LIST) + L": state ";
    for (const std::wstring& line : robot.Transcript())
      if (line.rfind(statePrefix, 0) == 0) clicked_ = line.substr(statePrefix.size());
    return result;
  }
  // The check box of "Select All" in a state text: "[x]", "[-]" or "[ ]".
  static std::wstring SelectAllBox(const std::wstring& state) {
    const std::wstring id = std::to_wstring(IDC_SELECT_ALL);
    const size_t at = state.find(id + L"[");
    return at == std::wstring::npos ? L"<none>" : state.substr(at + id.size(), 3);
  }
  std::wstring shown_, clicked_;
  std::vector<std::wstring> listed_;
};

TEST_F(UtilitiesPageTest, SelectAllChecksEveryItemThenAllButTheLockedProduct) {
  struct Case {
    int clicks;
    BYTE chosen[kUtilityCount];
    const wchar_t* box;  // "Select All" after the clicks
  };
  // Opened with only the product checked (indeterminate): a click checks all, a second one unchecks all but the
  // locked product, which leaves the box indeterminate.
  for (const Case& c : {Case{1, {1, 1, 1, 1, 1}, L"[x]"}, Case{2, {1, 0, 0, 0, 0}, L"[-]"},
                        Case{3, {1, 1, 1, 1, 1}, L"[x]"}}) {
    for (int row = 1; row < kUtilityCount; ++row) Check(row, false);
    ASSERT_EQ(RunWithClicks(c.clicks), IDC_NEXT) << shown_;
    EXPECT_EQ(SelectAllBox(shown_), L"[-]") << shown_;
    EXPECT_EQ(SelectAllBox(clicked_), c.box) << c.clicks << ": " << clicked_;
    for (int row = 0; row < kUtilityCount; ++row) EXPECT_EQ(Row(row).isChecked, c.chosen[row]) << c.clicks << " " << row;
    for (int row = 0; row < kUtilityCount; ++row) EXPECT_EQ(Row(row).descriptionWindow, nullptr);
  }
}

TEST_F(UtilitiesPageTest, UtilitiesThatAreNotEnabledAreNotListedAndKeepTheirState) {
  DeleteFileW((Source() + L"Program Files\\QSWipeTM.exe").c_str());
  app_->isWin2000OrLater = false;
  ASSERT_EQ(RunWithClicks(1), IDC_NEXT) << shown_;
  // The wipe utilities (installed on their own) and volume encryption (not on this system) have no item.
  std::vector<std::wstring> offered = {UtilityName(kProduct), kSwapEncryptionName, kEncryptedArchiveName};
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(listed_, offered);
  EXPECT_TRUE(Row(kWipe).isChecked);     // separately installed: set by the catalogue, never by the list
  EXPECT_FALSE(Row(kVolume).isChecked);  // not offered on this system
  EXPECT_TRUE(Row(kArchive).isChecked);
  EXPECT_TRUE(Row(kSwap).isChecked);
}

}  // namespace
