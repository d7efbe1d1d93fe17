// The volume-encryption and swap-file encryption actions: the disk filter, the manager's start-up entry and its
// consent to a removal, the service program, and a utility installed separately.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "components/UtilityCatalogue.h"
#include "components/UtilitySelection.h"
#include "log/RegistryLookups.h"
#include "engine/RegistryOps.h"
#include "log/UninstallLog.h"
#include "platform/AdvApiDll.h"
#include "integration/ClassFilters.h"
#include "integration/DriverService.h"
#include "components/DriverUtilityActions.h"
#include "integration/SystemIntegration.h"
#include "platform/Wow64.h"

namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Quellsafe Volume Encryption";
constexpr char kDiskClass[] = "System\\CurrentControlSet\\Control\\Class\\{4D36E967-E325-11CE-BFC1-08002BE10318}";

class DriverActionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(AdvApi().Bind(false));
    ResetUtilitySelection();
    MakeFolders(Install() + L"QS_VE\\");
    const std::wstring manager = BuiltDistribution() + L"Program files XP\\QS_VE\\qsfmgr.exe";
    ASSERT_TRUE(CopyFileW(manager.c_str(), (Install() + L"QS_VE\\qsfmgr.exe").c_str(), FALSE));
    SetEnvironmentVariableW(L"QS_JOURNAL_DIR", Root().c_str());
    DriverFilePath("qsfnt", filterFile_);
    HKEY key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDiskClass, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    char buffer[1024];
    DWORD size = sizeof buffer;
    savedPresent_ = RegQueryValueExA(key, "UpperFilters", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
                    ERROR_SUCCESS;
    if (savedPresent_) saved_.assign(buffer, size);
    static const char kOther[] = "other\0";
    RegSetValueExA(key, "UpperFilters", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kOther), sizeof kOther);
    RegCloseKey(key);
  }
  void TearDown() override {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDiskClass, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      if (savedPresent_) {
        RegSetValueExA(key, "UpperFilters", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(saved_.data()),
                       static_cast<DWORD>(saved_.size()));
      } else {
        RegDeleteValueA(key, "UpperFilters");
      }
      RegCloseKey(key);
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\qsfnt");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\VxD\\QSSWAP");
    DeleteValue(HKEY_LOCAL_MACHINE, kRunKey, kRunValue);
    {
      WowRedirectionGuard native(IsWow64());
      DeleteFileW(filterFile_);
    }
    SetEnvironmentVariableW(L"QS_JOURNAL_DIR", nullptr);
    ResetUtilitySelection();
    EngineTest::TearDown();
  }
  void SetVolumeRow(bool enabled, bool chosen, bool separately) {
    EmbeddedUtility& row = UtilityTable()[FindUtility(kVolumeEncryptionName)];
    row.enabled = enabled;
    row.isChecked = chosen;
    row.wasSeparatelyInstalled = separately;
  }
  void PlaceFilterFile() {
    WowRedirectionGuard native(IsWow64());
    ASSERT_TRUE(WriteTextFile(filterFile_, "filter"));
  }
  std::string DiskList() {
    char buffer[1024];
    DWORD size = sizeof buffer;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDiskClass, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
    const LONG read = RegQueryValueExA(key, "UpperFilters", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(buffer, size) : "<none>";
  }
  std::string Journal() { return ReadTextFile(Root() + L"qs-journal.txt"); }

  wchar_t filterFile_[MAX_PATH] = {};
  bool savedPresent_ = false;
  std::string saved_;
};

// For its lifetime the machine's Run key is a link into a missing key, its values kept aside and put back after.
class RunKeyLink {
 public:
  RunKeyLink() {
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &run) == ERROR_SUCCESS) {
      wchar_t name[256];
      BYTE data[2048];
      for (DWORD i = 0;; ++i) {
        DWORD nameChars = 256, size = sizeof data, type = 0;
        if (RegEnumValueW(run, i, name, &nameChars, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        saved_.push_back({name, type, std::string(reinterpret_cast<char*>(data), size)});
      }
      RegCloseKey(run);
    }
    if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRunKey) != ERROR_SUCCESS) return;
    HKEY link = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr) != ERROR_SUCCESS)
      return;
    static const wchar_t kTarget[] = L"\\Registry\\Machine\\Software\\QsMissingParent\\Run";
    made_ = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(kTarget),
                           sizeof kTarget - sizeof(wchar_t)) == ERROR_SUCCESS;
    RegCloseKey(link);
  }
  ~RunKeyLink() {
    HKEY link = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, REG_OPTION_OPEN_LINK, DELETE | KEY_READ, &link) == ERROR_SUCCESS) {
      RegDeleteKeyW(link, L"");
      RegCloseKey(link);
    }
    HKEY run = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr) !=
        ERROR_SUCCESS)
      return;
    for (const Saved& value : saved_)
      RegSetValueExW(run, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                     static_cast<DWORD>(value.data.size()));
    RegCloseKey(run);
  }
  bool Made() const { return made_; }

 private:
  struct Saved {
    std::wstring name;
    DWORD type;
    std::string data;
  };
  std::vector<Saved> saved_;
  bool made_ = false;
};

const std::string kWithFilter("qsfnt\0other\0\0", 13);
const std::string kWithoutFilter("other\0\0", 7);

TEST_F(DriverActionsTest, ChosenVolumeEncryptionRegistersFilterEntryAndService) {
  PlaceFilterFile();
  SetVolumeRow(true, true, false);
  // The service program is missing: a silent installation cannot go on without it.
  EXPECT_FALSE(VolumeEncryptionAction(Install().c_str()));
  EXPECT_EQ(DiskList(), kWithFilter);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindVolumeFilter, L"", true), 1);
  const std::wstring manager = Install() + L"QS_VE\\qsfmgr.exe";
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindFirstCommand, L"\"" + manager + L"\" -AllowUninstall", true), 1);
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kRunKey, kRunValue), L"\"" + manager + L"\"  MountAtLogon");

  // With the service program, it is installed and its removal recorded.
  const std::wstring service = BuiltDistribution() + L"Program files XP\\QS_VE\\qsveserv.exe";
  ASSERT_TRUE(CopyFileW(service.c_str(), (Install() + L"QS_VE\\qsveserv.exe").c_str(), FALSE));
  EXPECT_TRUE(VolumeEncryptionAction(Install().c_str()));
  const std::wstring install = Install();
  EXPECT_NE(Journal().find("qsveserv.exe|\"" + std::string(install.begin(), install.end()) +
                           "QS_VE\\qsveserv.exe\" -install"),
            std::string::npos)
      << Journal();
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindUninstallCommand,
                            L"\"" + Install() + L"QS_VE\\qsveserv.exe\" -remove", true), 1);
  EXPECT_EQ(DiskList(), kWithFilter);
}

TEST_F(DriverActionsTest, ARefusedRemovalKeepsEntryFilesAndFilter) {
  PlaceFilterFile();
  SetVolumeRow(true, false, false);
  ASSERT_TRUE(WriteTextFile(Root() + L"qs-exit-qsfmgr.exe", "1"));
  ASSERT_TRUE(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, REG_SZ, L"x", 4) == ERROR_SUCCESS);
  WatchMessages();
  EXPECT_FALSE(VolumeEncryptionAction(Install().c_str()));
  StopWatching();
  EXPECT_NE(Journal().find("-AllowUninstall"), std::string::npos);
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kRunKey, kRunValue), L"x");
  EXPECT_TRUE(FileExists(Install() + L"QS_VE\\qsfmgr.exe"));
  EXPECT_EQ(DiskList(), kWithFilter);
  EXPECT_NE(Transcript().find(L"Error in registry settings uninstallation of Volume encryption"), std::wstring::npos)
      << Transcript();

  // Granted: the entry goes.
  DeleteFileW((Root() + L"qs-exit-qsfmgr.exe").c_str());
  EXPECT_TRUE(VolumeEncryptionAction(Install().c_str()));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kRunKey, kRunValue), L"<none>");
  EXPECT_EQ(DiskList(), kWithFilter);  // the system supports it: the filter stays registered
}

// Left out where the log records the manager's question, a manager that is gone cannot say yes: the removal is
// refused and nothing that encrypted volumes need goes. Where the log does not (a first installation without the
// utility), there is nothing to ask.
TEST_F(DriverActionsTest, AMissingManagerTheLogRecordsIsARefusal) {
  PlaceFilterFile();
  SetVolumeRow(true, false, false);
  const std::wstring manager = Install() + L"QS_VE\\qsfmgr.exe";
  ASSERT_TRUE(DeleteFileW(manager.c_str()));
  for (bool recorded : {true, false}) {
    DeleteFileW(LogPath().c_str());
    if (recorded) ASSERT_TRUE(LogAddRecord(kLogKindFirstCommand, (L"\"" + manager + L"\" -AllowUninstall").c_str(), 0));
    ASSERT_TRUE(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, REG_SZ, L"x", 4) == ERROR_SUCCESS);
    app_->silent = false;
    WatchMessages();
    EXPECT_EQ(VolumeEncryptionAction(Install().c_str()), !recorded) << recorded;
    StopWatching();
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kRunKey, kRunValue), recorded ? L"x" : L"<none>") << recorded;
    EXPECT_EQ(DiskList(), kWithFilter) << recorded;
    // The transcript keeps the first round's message: the refusal is shown once in all.
    const std::wstring shown = Transcript();
    const size_t message = shown.find(L"Error in registry settings uninstallation of Volume encryption");
    EXPECT_NE(message, std::wstring::npos) << shown;
    EXPECT_EQ(shown.find(L"Error in registry", message + 1), std::wstring::npos) << shown;
  }
}

TEST_F(DriverActionsTest, WithoutTheFilterFileItIsRemovedUnlessInstalledSeparately) {
  SetVolumeRow(true, true, true);
  static const char kListed[] = "qsfnt\0other\0";
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDiskClass, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegSetValueExA(key, "UpperFilters", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kListed), sizeof kListed);
  RegCloseKey(key);
  EXPECT_TRUE(VolumeEncryptionAction(Install().c_str()));
  EXPECT_EQ(DiskList(), kWithFilter);  // separately installed: untouched

  SetVolumeRow(true, true, false);
  EXPECT_TRUE(VolumeEncryptionAction(Install().c_str()));
  EXPECT_EQ(DiskList(), kWithoutFilter);
  EXPECT_EQ(Journal().find("qsfmgr"), std::string::npos);
}

TEST_F(DriverActionsTest, SwapDriverIsRegisteredDisabled) {
  UtilityTable()[FindUtility(kSwapEncryptionName)].isChecked = 1;
  EXPECT_TRUE(SwapEncryptionAction(Install().c_str()));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\QSSWAP", L"ImagePath"),
            L"<none>");
  DWORD start = 0, size = sizeof start;
  ReadValue(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\QSSWAP", L"Start", nullptr, &start, &size);
  EXPECT_EQ(start, 4u);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"QSSWAP", true), 1);
  // Left out: the service is stopped (it never ran); the uninstaller deletes it by its record.
  UtilityTable()[FindUtility(kSwapEncryptionName)].isChecked = 0;
  EXPECT_TRUE(SwapEncryptionAction(Install().c_str()));
  EXPECT_EQ(QueryServiceState(L"QSSWAP"), static_cast<LONG>(SERVICE_STOPPED));
  SC_HANDLE service = AdvApi().OpenServiceW(AdvApi().ServiceManager(), L"QSSWAP", SERVICE_ALL_ACCESS);
  ASSERT_NE(service, nullptr);
  AdvApi().DeleteService(service);
  AdvApi().CloseServiceHandle(service);
}

// On 95/98/Me the swap driver is a VxD key: made (and recorded) when chosen, deleted when left out.
TEST_F(DriverActionsTest, On9xTheSwapDriverIsItsVxdKey) {
  constexpr wchar_t kVxdKey[] = L"System\\CurrentControlSet\\Services\\VxD\\QSSWAP";
  app_->isNT = false;
  UtilityTable()[FindUtility(kSwapEncryptionName)].isChecked = 1;
  EXPECT_TRUE(SwapEncryptionAction(Install().c_str()));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kVxdKey));
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryKey, kVxdKey, true), 1);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"QSSWAP", true), 0);
  UtilityTable()[FindUtility(kSwapEncryptionName)].isChecked = 0;
  EXPECT_TRUE(SwapEncryptionAction(Install().c_str()));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kVxdKey));
}

// Installed by a setup of its own, swap-file encryption keeps its driver: not registered when chosen, not
// removed when left out.
TEST_F(DriverActionsTest, ASeparatelyInstalledSwapUtilityIsLeftAlone) {
  constexpr wchar_t kVxdKey[] = L"System\\CurrentControlSet\\Services\\VxD\\QSSWAP";
  EmbeddedUtility& swap = UtilityTable()[FindUtility(kSwapEncryptionName)];
  swap.wasSeparatelyInstalled = 1;
  swap.isChecked = 1;
  EXPECT_TRUE(SwapEncryptionAction(Install().c_str()));
  EXPECT_EQ(QueryServiceState(L"QSSWAP"), -1);  // not made
  app_->isNT = false;
  ASSERT_TRUE(Setup::CreateKey(HKEY_LOCAL_MACHINE, kVxdKey, false));
  swap.isChecked = 0;
  EXPECT_TRUE(SwapEncryptionAction(Install().c_str()));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kVxdKey));
  EXPECT_FALSE(FileExists(LogPath()));  // nothing recorded
}

// Chosen interactively without its service program: the user decides whether the installation goes on.
TEST_F(DriverActionsTest, AMissingServiceProgramAsksWhetherToGoOn) {
  PlaceFilterFile();
  SetVolumeRow(true, true, false);
  app_->silent = false;
  const std::wstring service = Install() + L"QS_VE\\qsveserv.exe";
  for (const int answer : {IDOK, IDCANCEL}) {
    Robot robot;
    robot.AnswerWith(L"Quellsafe Setup", answer);
    robot.StartInProcess();
    EXPECT_EQ(VolumeEncryptionAction(Install().c_str()), answer == IDOK) << answer;
    robot.Stop();
    ASSERT_EQ(robot.Shown().size(), 1u) << answer;
    EXPECT_EQ(robot.Shown()[0].text, L"File '" + service + L"'\ndoes not exist or access is denied.");
    EXPECT_EQ(robot.Shown()[0].title, L"Quellsafe Setup");
    EXPECT_EQ(robot.Shown()[0].buttons, L"OK,Cancel");
    EXPECT_EQ(robot.Shown()[0].icon, L"stop");
  }
}

// A service program that is there but cannot be started (not a program at all) fails the step with the utility's
// error box; its removal command was recorded before the start was tried.
TEST_F(DriverActionsTest, AServiceProgramThatCannotBeStartedFailsTheStepWithItsBox) {
  PlaceFilterFile();
  SetVolumeRow(true, true, false);
  const std::wstring service = Install() + L"QS_VE\\qsveserv.exe";
  ASSERT_TRUE(WriteTextFile(service, "not a program"));
  app_->silent = false;
  Robot robot;
  robot.AnswerWith(L"QSSetup", IDOK);
  robot.StartInProcess();
  EXPECT_FALSE(VolumeEncryptionAction(Install().c_str()));
  robot.Stop();
  ASSERT_EQ(robot.Shown().size(), 1u);
  const ShownWindow& box = robot.Shown()[0];
  EXPECT_EQ(box.title + L"|" + box.text + L"|" + box.icon + L"|" + box.buttons,
            L"QSSetup|Error in registry settings installation of Volume encryption|stop|OK");
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindUninstallCommand, L"\"" + service + L"\" -remove", true), 1);
}

// The start-up entry that cannot be written ends the step with the utility's error box and false, before the
// service program is asked anything. The Run key is made a link into a key that does not exist, so that every
// write under it fails as on a machine whose policy refuses it.
TEST_F(DriverActionsTest, AStartUpEntryThatCannotBeWrittenFailsTheStepWithItsBox) {
  PlaceFilterFile();
  SetVolumeRow(true, true, false);
  const std::wstring service = BuiltDistribution() + L"Program files XP\\QS_VE\\qsveserv.exe";
  ASSERT_TRUE(CopyFileW(service.c_str(), (Install() + L"QS_VE\\qsveserv.exe").c_str(), FALSE));
  app_->silent = false;
  RunKeyLink link;
  ASSERT_TRUE(link.Made());
  Robot robot;
  robot.AnswerWith(L"QSSetup", IDOK);
  robot.StartInProcess();
  EXPECT_FALSE(VolumeEncryptionAction(Install().c_str()));
  robot.Stop();
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(robot.Shown()[0].title, L"QSSetup");
  EXPECT_EQ(robot.Shown()[0].text, L"Error in registry settings installation of Volume encryption");
  EXPECT_EQ(Journal().find("qsveserv.exe|"), std::string::npos) << Journal();
}

// A driver service is recorded before it is made: as the installation's when it is not there or only marked for
// deletion, as there before (kept at removal) when another installation has it.
TEST_F(DriverActionsTest, DriverServiceIsRecordedAsMadeOnlyWhenItWasNotThere) {
  wchar_t name[32];
  wsprintfW(name, L"qsut%lu", GetCurrentProcessId());
  const DWORD kind = kLogKindService | (IsWow64() ? kLogKind64BitSide : 0);
  SC_HANDLE manager = AdvApi().ServiceManager();
  enum class Before { Absent, Present, BeingDeleted };
  for (Before before : {Before::Absent, Before::Present, Before::BeingDeleted}) {
    DeleteFileW(LogPath().c_str());
    SC_HANDLE other = nullptr;
    if (before != Before::Absent) {
      other = AdvApi().CreateServiceW(manager, name, L"Another product's driver", SERVICE_ALL_ACCESS,
                                      SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                      L"C:\\Other\\other.sys", nullptr, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(other, nullptr) << GetLastError();
      if (before == Before::BeingDeleted) ASSERT_TRUE(AdvApi().DeleteService(other));
    }
    const DriverServiceParams params = {name, nullptr, nullptr, kStartOnDemand, nullptr, nullptr, true, false,
                                        kServiceKernelDriver};
    InstallDriverService(params);
    const DWORD expected = before == Before::Present ? kServiceRecordExisted : 0;
    EXPECT_TRUE(LogFindRecord(kind, name, &expected, false)) << static_cast<int>(before);
    EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, name, true), 1) << static_cast<int>(before);
    if (other) AdvApi().CloseServiceHandle(other);
    SC_HANDLE left = AdvApi().OpenServiceW(manager, name, DELETE);
    if (left) {
      AdvApi().DeleteService(left);
      AdvApi().CloseServiceHandle(left);
    }
  }
}

}  // namespace

// The bus-driver installer gets the INF as one argument, quoted, whether or not the volume makes short names for a
// path with blanks.
TEST_F(EngineTest, BusDriverInfIsOneQuotedArgument) {
  const std::wstring source = Root() + L"Quell Safe Distribution\\";
  MakeFolders(source);
  ASSERT_TRUE(WriteTextFile(source + L"qsbus.inf", "[Version]\r\n"));
  lstrcpynW(app_->sourceFolder, source.c_str(), kPathChars);
  wchar_t install[1024], removal[MAX_PATH];
  ASSERT_TRUE(FormatBusDriverCommands(install, removal));
  const std::wstring command = install;
  const size_t argument = command.find(L" -i \"");
  ASSERT_NE(argument, std::wstring::npos) << command;
  const size_t end = command.find(L'"', argument + 5);
  ASSERT_NE(end, std::wstring::npos) << command;
  const std::wstring inf = command.substr(argument + 5, end - argument - 5);
  EXPECT_NE(GetFileAttributesW(inf.c_str()), INVALID_FILE_ATTRIBUTES) << command;
  const std::wstring installer = L"\"" + Install() + L"insqsbus.exe\"";
  EXPECT_EQ(command, installer + L" -i \"" + inf + L"\"");
  EXPECT_EQ(std::wstring(removal), installer + L" -u");
  // In server mode both name the server.
  app_->serverMode = true;
  lstrcpyW(app_->serverComputer, L"MGMT01");
  ASSERT_TRUE(FormatBusDriverCommands(install, removal));
  EXPECT_EQ(std::wstring(install), installer + L" -i \"" + inf + L"\" -R MGMT01");
  EXPECT_EQ(std::wstring(removal), installer + L" -u -R MGMT01");
}

namespace {

// The journal the stand-in programs write, once it names `program` (waited for: they start without being waited
// for); "" when it never does.
std::string JournalNaming(const std::wstring& journal, const std::string& program) {
  for (int waited = 0; waited < 60000; waited += 100) {
    const std::string text = ReadTextFile(journal);
    if (text.find(program) != std::string::npos) return text;
    Sleep(100);
  }
  return "";
}

}  // namespace

// The end of the system step: the resident program starts when no restart is pending, and an interactive run asks
// whether to launch the main program, which Yes starts; a program that cannot be started is reported.
TEST_F(EngineTest, TheSystemStepStartsTheResidentProgramAndAsksToLaunch) {
  // An upgrade before Windows 2000: no drivers, filters or bus driver of its own to register here.
  app_->isNT = true;
  app_->isWin2000OrLater = false;
  app_->upgrade = true;
  app_->silent = false;
  lstrcpyW(app_->mainProgramName, L"Quellsafe.exe");
  MakeFolders(Install());
  const std::wstring journal = Root() + L"qs-journal.txt";
  SetEnvironmentVariableW(L"QS_JOURNAL_DIR", Root().c_str());
  for (const wchar_t* program : {L"QSResident.exe", L"Quellsafe.exe"})
    ASSERT_TRUE(CopyFileW((BuiltDistribution() + L"Program Files\\" + program).c_str(), (Install() + program).c_str(),
                          FALSE));

  robot_.AnswerWith(L"Quellsafe Setup", IDYES);
  WatchMessages();
  EXPECT_EQ(FinishSystemIntegration(nullptr, nullptr), 1);
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].text,
            L"Installation successfully finished!\nDo you want to launch Quellsafe Control Panel now?\n");
  EXPECT_EQ(robot_.Shown()[0].icon, L"exclamation");
  EXPECT_EQ(robot_.Shown()[0].buttons, L"Yes,No");
  EXPECT_NE(JournalNaming(journal, "QSResident.exe|"), "");
  EXPECT_NE(JournalNaming(journal, "Quellsafe.exe|"), "");

  // Yes, but the main program is gone: the failure is reported. The program just launched may still be running,
  // and a running program cannot be deleted.
  const std::wstring mainProgram = Install() + L"Quellsafe.exe";
  for (int waited = 0; !DeleteFileW(mainProgram.c_str()) && FileExists(mainProgram) && waited < 30000; waited += 100)
    Sleep(100);
  ASSERT_FALSE(FileExists(mainProgram));
  WatchMessages();
  FinishSystemIntegration(nullptr, nullptr);
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 3u) << Transcript();
  EXPECT_EQ(robot_.Shown()[2].text, L"Error in launching Quellsafe Application");
  EXPECT_EQ(robot_.Shown()[2].icon, L"stop");

  // A restart pending: nothing is started and nothing asked.
  DeleteFileW(journal.c_str());
  g_setup.rebootRequired = 1;
  WatchMessages();
  EXPECT_EQ(FinishSystemIntegration(nullptr, nullptr), 1);
  StopWatching();
  EXPECT_EQ(robot_.Shown().size(), 3u) << Transcript();
  EXPECT_FALSE(FileExists(journal));
  SetEnvironmentVariableW(L"QS_JOURNAL_DIR", nullptr);
}
