// The wipe utility's steps around the copy: a running task manager told to let go, the earlier service removed,
// and the service files that are not wanted deleted afterwards.
#include <cwchar>
#include <string>

#include "EngineFixture.h"
#include "log/records/LogRecords.h"
#include "log/records/UndoDispatch.h"
#include "log/records/RegistryRecords.h"
#include "components/UtilityCatalogue.h"
#include "components/UtilitySelection.h"
#include "components/WipeActions.h"
#include "components/WipeRegistry.h"
#include "log/UninstallLog.h"
#include "localization/InstallTranslations.h"

namespace {

// TearDown deletes this key after a test: the test without a task manager expects it not to open,
// so a key left by the notification test would fail it.
constexpr wchar_t kNotificationKey[] = L"Software\\Tarvel\\QSWipe\\Notification";

class WipeActionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Reset here and again in TearDown, because ChooseWipe writes into the shared table and a
    // choice would otherwise carry over into the next test.
    ResetUtilitySelection();
    MakeFolders(Install());
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, kNotificationKey);
    // A null value removes the variable from the process environment, which outlives the test and
    // is passed on to child processes.
    SetEnvironmentVariableW(L"QS_JOURNAL_DIR", nullptr);
    ResetUtilitySelection();
    EngineTest::TearDown();
  }
  // The name must be in the table: the index FindUtility returns is used without a check.
  void ChooseWipe(bool chosen) { UtilityTable()[FindUtility(kWipeUtilitiesName)].isChecked = chosen ? 1 : 0; }
};

// The library is for systems before XP, the program for either: chosen on 2000 both stay, chosen
// on XP the library goes, and not chosen both go.
TEST_F(WipeActionsTest, ServiceFilesStayOnlyWhereTheyServe) {
  struct Case {
    const char* label;
    bool chosen;
    bool xpOrLater;
    bool serviceKept;
    bool logonLibraryKept;
  };
  const Case cases[] = {
      {"not chosen", false, true, false, false},
      {"chosen on XP", true, true, true, false},
      {"chosen on 2000", true, false, true, true},
  };
  for (const Case& c : cases) {
    ChooseWipe(c.chosen);
    // The flag stands in for the system's version, so the XP and 2000 cases both run on whatever
    // Windows hosts the test.
    app_->isWinXPOrLater = c.xpOrLater;
    // Both files are written anew for each case, since the round before may have deleted them:
    // after "not chosen" neither is left, yet "chosen on XP" expects the program.
    for (const wchar_t* name : {L"QSWipeSvc.exe", L"qswipewln.dll"}) ASSERT_TRUE(WriteTextFile(Install() + name, "copied"));
    EXPECT_TRUE(FinishWipeUtilityCopy());
    EXPECT_EQ(FileExists(Install() + L"QSWipeSvc.exe"), c.serviceKept) << c.label;
    EXPECT_EQ(FileExists(Install() + L"qswipewln.dll"), c.logonLibraryKept) << c.label;
  }
}

TEST_F(WipeActionsTest, ARunningTaskManagerIsNotified) {
  // The task manager's event, as a running one holds it.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, L"Global\\QSWipeTM_UpdateTimeOut");
  ASSERT_NE(event, nullptr);

  EXPECT_TRUE(PrepareWipeUtilityCopy());

  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);
  DWORD flag = 0, size = sizeof flag;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kNotificationKey, L"Flag", RRF_RT_REG_DWORD, nullptr, &flag, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(flag, 3u);
  BYTE value[16] = {1, 1, 1, 1, 1, 1, 1, 1};
  DWORD valueSize = sizeof value;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kNotificationKey, L"Value", RRF_RT_REG_BINARY, nullptr, value, &valueSize),
            ERROR_SUCCESS);
  EXPECT_EQ(valueSize, 8u);
  EXPECT_EQ(std::string(value, value + 8), std::string(8, '\0'));
}

// A service program in the install folder is run with -remove only when the earlier installation's log records that
// command as its own: on a first installation it is whatever someone put into the folder.
TEST_F(WipeActionsTest, TheEarlierServiceIsRemovedOnlyWhenItsLogRecordsIt) {
  struct Case {
    const char* label;
    bool upgrade;
    bool recorded;
    bool run;
  };
  const Case cases[] = {
      {"a first installation", false, false, false},
      {"an upgrade whose log does not record the service", true, false, false},
      {"an upgrade whose log records it", true, true, true},
  };
  const std::wstring service = BuiltDistribution() + L"Program files XP\\QSWipeSvc.exe";
  SetEnvironmentVariableW(L"QS_JOURNAL_DIR", Root().c_str());
  for (const Case& c : cases) {
    ASSERT_TRUE(CopyFileW(service.c_str(), (Install() + L"QSWipeSvc.exe").c_str(), FALSE));
    DeleteFileW((Root() + L"qs-journal.txt").c_str());
    DeleteFileW(app_->uninstallLogPath);
    app_->upgrade = c.upgrade;
    if (c.recorded)
      ASSERT_TRUE(LogAddRecord(kLogKindUninstallCommand, (L"\"" + Install() + L"QSWipeSvc.exe\" -remove").c_str(), 0));
    EXPECT_TRUE(PrepareWipeUtilityCopy());
    const std::string journal = ReadTextFile(Root() + L"qs-journal.txt");
    EXPECT_EQ(journal.find("QSWipeSvc.exe|") != std::string::npos && journal.find(" -remove") != std::string::npos,
              c.run)
        << c.label << ": " << journal;
  }
  app_->upgrade = false;
}

TEST_F(WipeActionsTest, WithoutARunningTaskManagerNothingIsWritten) {
  // The call must succeed with neither the event nor a service program in place.
  EXPECT_TRUE(PrepareWipeUtilityCopy());
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kNotificationKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  if (key) RegCloseKey(key);
}

}  // namespace

namespace {

constexpr wchar_t kRecycleBin[] = L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}";
constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// A key that can't be opened for reading counts as absent, whatever the reason.
bool HasKey(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

// Runs WipeUtilitiesAction against the real registry and a real service, so whatever a test may
// have set up is taken away again in TearDown.
class WipeRegistryTest : public WipeActionsTest {
 protected:
  void SetUp() override {
    WipeActionsTest::SetUp();
    // Asked before the key is created below, as the answer would be true afterwards; TearDown
    // deletes the whole key only if it was not there.
    hadRecycleBin_ = HasKey(HKEY_CLASSES_ROOT, kRecycleBin);
    // The chosen utilities set up their service: its program, the policy library and the task manager.
    SetEnvironmentVariableW(L"QS_JOURNAL_DIR", Root().c_str());
    const std::wstring dist = BuiltDistribution();
    for (const wchar_t* file : {L"Program files XP\\QSWipeSvc.exe", L"Program files XP\\qsgpupdt.dll",
                                L"Program Files\\QSWipeTM.exe"}) {
      // Keeps what follows the last backslash, so "Program files XP\QSWipeSvc.exe" becomes
      // "QSWipeSvc.exe" and files from two source folders end up side by side.
      const std::wstring name = wcsrchr(file, L'\\') + 1;
      ASSERT_TRUE(CopyFileW((dist + file).c_str(), (Install() + name).c_str(), FALSE)) << name;
    }
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CLASSES_ROOT, kRecycleBin, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (key) RegCloseKey(key);
  }
  void TearDown() override {
    // Comes first because it runs the service program from the install folder, which the base
    // fixtures have yet to tear down.
    RemoveService();
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(kRecycleBin) + L"\\Shell\\YQSWipe").c_str());
    if (!hadRecycleBin_) RegDeleteTreeW(HKEY_CLASSES_ROOT, kRecycleBin);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      // The action keeps the settings when the utilities are left out, so they have to be deleted
      // here.
      RegDeleteTreeW(root, L"SOFTWARE\\Tarvel\\QSWipe");
      RegDeleteTreeW(root, L"SOFTWARE\\Tarvel\\DezUded");
    }
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, L"QSWipeTM Startup");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QSWipe.exe");
    WipeActionsTest::TearDown();
  }
  // As the uninstaller has the service program do.
  void RemoveService() {
    // Held in a modifiable string because CreateProcessW may write to its command line; the quotes
    // keep a path with spaces together as the program's name.
    std::wstring command = L"\"" + Install() + L"QSWipeSvc.exe\" -remove";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      return;
    // Gives the removal up to 30 seconds to end before the registry is cleared; the exit code is
    // not looked at.
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  bool hadRecycleBin_ = false;
};

TEST_F(WipeRegistryTest, ChosenUtilitiesGetTheirCommandsAndLoseThemWhenLeftOut) {
  ChooseWipe(true);
  ASSERT_TRUE(WipeUtilitiesAction()) << Transcript();
  const std::wstring verb = std::wstring(kRecycleBin) + L"\\Shell\\YQSWipe";
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, verb, L""), L"&Wipe Recycle Bin with QSWipe");
  // The path is quoted and the argument stands outside the quotes, so the shell can start the
  // program from a folder with spaces in its name.
  EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, verb + L"\\command", L""), L"\"" + Install() + L"QSWipe.exe\" RecycleBin");
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kRunKey, L"QSWipeTM Startup"), L"\"" + Install() + L"QSWipeTM.exe\" startup");
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QSWipe.exe", L""),
            Install() + L"QSWipe.exe");
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    EXPECT_TRUE(HasKey(root, L"SOFTWARE\\Tarvel\\QSWipe"));
    EXPECT_TRUE(HasKey(root, L"SOFTWARE\\Tarvel\\DezUded"));
  }
  // Removal works from the log, so the verb's key must be on record there.
  EXPECT_TRUE(LogFindRecord(kLogKindRegistryKey, verb.c_str(), nullptr, false));

  // The second run goes over what the first one made, as when a later setup leaves the utilities
  // out.
  ChooseWipe(false);
  ASSERT_TRUE(WipeUtilitiesAction());
  EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, verb));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kRunKey, L"QSWipeTM Startup"), L"<none>");
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QSWipe.exe"));
  EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\QSWipe"));  // the settings stay either way
}

// Installed by a setup of its own: its start-up entry and Recycle Bin verb are its own, left as they are, and the
// installation records nothing of it.
TEST_F(WipeRegistryTest, ASeparatelyInstalledWipeUtilityIsLeftAlone) {
  // Unchosen utilities lose these same entries in the test above; here this mark is what makes the
  // action keep them.
  UtilityTable()[FindUtility(kWipeUtilitiesName)].wasSeparatelyInstalled = 1;
  ChooseWipe(false);
  const std::wstring verb = std::wstring(kRecycleBin) + L"\\Shell\\YQSWipe";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, verb.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The size is in bytes: seven characters and the terminating null, two bytes each, make 16.
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, L"QSWipeTM Startup", REG_SZ, L"its own", 16), ERROR_SUCCESS);
  ASSERT_TRUE(WipeUtilitiesAction());
  EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, verb));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kRunKey, L"QSWipeTM Startup"), L"its own");
  EXPECT_FALSE(FileExists(LogPath()));  // nothing recorded
}

// The wipe utility's keys and the family's language key are shared with the maker's other products: the
// installation and its removal leave what those keep there, and a machine that had none of it is as it was.
TEST_F(WipeRegistryTest, FamilyKeysKeepWhatOtherProductsPutThere) {
  const wchar_t* const familyKeys[] = {L"SOFTWARE\\Tarvel\\QSWipe", L"SOFTWARE\\Tarvel\\DezUded"};
  const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
  const bool makerKeyThere[] = {HasKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel"), HasKey(HKEY_CURRENT_USER, L"SOFTWARE\\Tarvel")};
  // Another product's value in the key, and a subkey of its own with a value.
  const auto putOthers = [&] {
    for (HKEY root : roots) {
      for (const std::wstring key : familyKeys) {
        ASSERT_EQ(RegSetKeyValueW(root, key.c_str(), L"OtherValue", REG_SZ, L"x", 4), ERROR_SUCCESS);
        ASSERT_EQ(RegSetKeyValueW(root, (key + L"\\OtherProduct").c_str(), L"Setting", REG_SZ, L"y", 4), ERROR_SUCCESS);
      }
    }
  };
  const struct {
    const char* label;
    bool othersBefore;
    bool othersAfter;  // put there after the installation, before its removal
  } cases[] = {{"a clean machine", false, false},
               {"another product's entries there before", true, false},
               {"another product's entries added meanwhile", false, true}};
  ChooseWipe(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DeleteFileW(LogPath().c_str());
    ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, L"Quellsafe 8.0", 0));
    if (c.othersBefore) putOthers();
    ASSERT_TRUE(WipeUtilitiesAction()) << Transcript();
    // Made here, they are recorded as containers: an older uninstaller would otherwise remove them whole.
    for (const wchar_t* key : familyKeys) {
      EXPECT_EQ(LogFindRecord(kLogKindRegistryContainer, key, nullptr, false), !c.othersBefore) << key;
      EXPECT_FALSE(LogFindRecord(kLogKindRegistryKey, key, nullptr, false)) << key;
    }
    if (c.othersAfter) putOthers();

    EXPECT_EQ(UndoAsTheUninstaller(LogPath(), true), 0);

    const bool othersThere = c.othersBefore || c.othersAfter;
    for (int r = 0; r < 2; ++r) {
      for (const std::wstring key : familyKeys) {
        EXPECT_EQ(HasKey(roots[r], key), othersThere) << r;
        EXPECT_EQ(ReadRegistryText(roots[r], key, L"OtherValue"), othersThere ? L"x" : L"<none>");
        EXPECT_EQ(ReadRegistryText(roots[r], key + L"\\OtherProduct", L"Setting"), othersThere ? L"y" : L"<none>");
        RegDeleteTreeW(roots[r], key.c_str());
      }
      if (!makerKeyThere[r]) {
        EXPECT_EQ(HasKey(roots[r], L"SOFTWARE\\Tarvel"), othersThere) << r;
        RegDeleteKeyW(roots[r], L"SOFTWARE\\Tarvel");
      }
    }
  }
}

// The family's language key is made by the translations' step too when the wipe utilities are installed on their own:
// it is a container there as well, and the language value in it the product's.
TEST_F(WipeRegistryTest, TheFamilysLanguageKeyIsAContainerWhoeverMakesIt) {
  lstrcpynW(app_->makerName, L"Tarvel", kIdentityChars);
  lstrcpynW(app_->productName, L"Quellsafe", kIdentityChars);
  app_->languageIndex = 0;
  const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
  const std::wstring key = L"SOFTWARE\\Tarvel\\DezUded";
  for (const bool othersAfter : {false, true}) {
    SCOPED_TRACE(othersAfter ? "another product's value added meanwhile" : "a clean machine");
    DeleteFileW(LogPath().c_str());
    ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, L"Quellsafe 8.0", 0));
    ASSERT_TRUE(InstallTranslations()) << Transcript();
    EXPECT_TRUE(LogFindRecord(kLogKindRegistryContainer, key.c_str(), nullptr, false));
    EXPECT_FALSE(LogFindRecord(kLogKindRegistryKey, key.c_str(), nullptr, false));
    for (HKEY root : roots) {
      EXPECT_EQ(ReadRegistryText(root, key, L"TranslationFolder"), L"");
      if (othersAfter) ASSERT_EQ(RegSetKeyValueW(root, key.c_str(), L"OtherValue", REG_SZ, L"x", 4), ERROR_SUCCESS);
    }
    EXPECT_EQ(UndoAsTheUninstaller(LogPath(), true), 0);
    for (HKEY root : roots) {
      EXPECT_EQ(HasKey(root, key), othersAfter);
      EXPECT_EQ(ReadRegistryText(root, key, L"TranslationFolder"), L"<none>");
      RegDeleteTreeW(root, key.c_str());
    }
  }
}

}  // namespace
