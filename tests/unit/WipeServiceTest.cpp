// The wipe utilities' service set-up: the task keys by system and task manager version, the real service the
// service program registers, the policy library and the failures the set-up reports.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "components/WipeService.h"
#include "log/UninstallLog.h"
#include "integration/ServicePresence.h"
#include "platform/Wow64.h"

namespace {

constexpr wchar_t kServiceKey[] = L"SOFTWARE\\Tarvel\\QSWipe\\Service";
constexpr wchar_t kNotifyKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify\\QSWipe";

bool HasKey(const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

DWORD ReadNumber(const std::wstring& key, const wchar_t* name) {
  DWORD number = 0xDEADBEEF, size = sizeof number;
  RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &number, &size);
  return number;
}

// The state of the service "QSWipeSvc": 0 when it does not exist.
DWORD ServiceState() {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, L"QSWipeSvc", SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS status{};
  const DWORD state = service && QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return state;
}

class WipeServiceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeFolders(Install());
    SetEnvironmentVariableW(L"QS_JOURNAL_DIR", Root().c_str());
  }
  void TearDown() override {
    // The service program takes its service away as the uninstaller has it do.
    const std::wstring program = Install() + L"QSWipeSvc.exe";
    if (FileExists(program)) {
      std::wstring command = L"\"" + program + L"\" -remove";
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &process)) {
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
      }
    }
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\QSWipe");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kNotifyKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kNotifyKey);
    SetEnvironmentVariableW(L"QS_JOURNAL_DIR", nullptr);
    EngineTest::TearDown();
  }
  // The installed files of the wipe service, as the copy phase leaves them.
  void PlaceServiceFiles() {
    const std::wstring dist = BuiltDistribution();
    ASSERT_TRUE(CopyFileW((dist + L"Program files XP\\QSWipeSvc.exe").c_str(), (Install() + L"QSWipeSvc.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((dist + L"Program files XP\\qsgpupdt.dll").c_str(), (Install() + L"qsgpupdt.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((dist + L"Program Files\\QSWipeTM.exe").c_str(), (Install() + L"QSWipeTM.exe").c_str(), FALSE));
  }
  std::string Journal() const { return ReadTextFile(Root() + L"qs-journal.txt"); }
};

// Before 2.01 the task manager waits for the session's end at logon; later ones process their tasks at start-up.
TEST_F(WipeServiceTest, TaskKeysFollowTheSystemAndTheTaskManagerVersion) {
  struct Case {
    const char* label;
    const wchar_t* version;
    bool win2000OrLater;
    bool startup, startup1, logOn;
  };
  const Case cases[] = {
      {"2.00.9 on 2000", L"2.00.9", true, true, false, true},
      {"2.01 on 2000", L"2.01", true, true, true, false},
      {"8.0.1 on 2000", L"8.0.1", true, true, true, false},
      {"no version on 2000", L"", true, true, false, true},
      {"2.01 on NT 4", L"2.01", false, false, false, false},
  };
  const std::wstring base(kServiceKey);
  for (const Case& c : cases) {
    app_->isWin2000OrLater = c.win2000OrLater;
    // Both start-up tasks of an earlier installation are there: the one that does not apply must go.
    for (const wchar_t* stale : {L"\\Startup1\\Old", L"\\LogOn"}) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (base + stale).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                nullptr),
                ERROR_SUCCESS);
      RegCloseKey(key);
    }
    ASSERT_TRUE(WriteWipeTaskKeys(c.version)) << c.label;
    EXPECT_TRUE(HasKey(base + L"\\LogOff")) << c.label;
    EXPECT_EQ(HasKey(base + L"\\Startup"), c.startup) << c.label;
    EXPECT_EQ(HasKey(base + L"\\Startup1"), c.startup1) << c.label;
    EXPECT_EQ(HasKey(base + L"\\LogOn"), c.logOn) << c.label;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kServiceKey);
  }
  // The values of each task, from a last run that made LogOn and one that made Startup1.
  app_->isWin2000OrLater = true;
  ASSERT_TRUE(WriteWipeTaskKeys(L"2.00.9"));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, base + L"\\LogOff", L"Path"), Install() + L"QSWipeTM.exe");
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, base + L"\\LogOff", L"Param"), L"RunServiceTask");
  EXPECT_EQ(ReadNumber(base + L"\\LogOff", L"Timeout"), 0xFFFFFFFFu);
  EXPECT_EQ(ReadNumber(base + L"\\LogOff", L"RunAsAdministrator"), 0u);
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, base + L"\\Startup", L"Param"), L"TransparentWiping");
  EXPECT_EQ(ReadNumber(base + L"\\Startup", L"RunAsAdministrator"), 1u);
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, base + L"\\LogOn", L"Param"), L"waitForEndSession");
  EXPECT_EQ(ReadNumber(base + L"\\LogOn", L"Impersonate"), 1u);
  EXPECT_EQ(ReadNumber(base + L"\\LogOn", L"Timeout"), 0xFFFFFFFFu);
  // A newer task manager over it: LogOn goes, Startup1 comes.
  ASSERT_TRUE(WriteWipeTaskKeys(L"2.01"));
  EXPECT_FALSE(HasKey(base + L"\\LogOn"));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, base + L"\\Startup1", L"Param"), L"TaskProcessing");
  EXPECT_EQ(ReadNumber(base + L"\\Startup1", L"Timeout"), 0u);
  // The key the set-up made on the way is a container; each task key is the product's own.
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryContainer, base, true), 1);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryKey, base, true), 0);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryKey, base + L"\\LogOff", true), 1);
}

TEST_F(WipeServiceTest, RegistersAndStartsTheServiceAndAddsThePolicy) {
  PlaceServiceFiles();
  app_->isWinXPOrLater = true;
  ASSERT_TRUE(SetUpWipeService()) << Transcript();
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(g_setup.rebootRequired, 0);
  const std::string text = Journal();
  const std::wstring journal(text.begin(), text.end());
  EXPECT_NE(journal.find(L"QSWipeSvc.exe|\"" + Install() + L"QSWipeSvc.exe\" -install"), std::wstring::npos) << journal;
  EXPECT_NE(journal.find(L"qsgpupdt.dll|Add " + Install() + L"QSWipeTM.exe"), std::wstring::npos) << journal;
  EXPECT_NE(journal.find(L"qsgpupdt.dll|Refresh 0"), std::wstring::npos) << journal;
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"QSWipeSvc", true), 1);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindUninstallCommand, L"\"" + Install() + L"QSWipeSvc.exe\" -remove", true), 1);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindWipeRemoval,
                            Install() + L"qsgpupdt.dll$Remove$" + Install() + L"QSWipeTM.exe", true),
            1);
  EXPECT_FALSE(HasKey(kNotifyKey));  // XP and later have no logon notification

  // Again over the running service (an upgrade that kept it): already running counts as started.
  ASSERT_TRUE(SetUpWipeService()) << Transcript();
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"QSWipeSvc", true), 1);
}

TEST_F(WipeServiceTest, BeforeXpTheLogonNotificationIsRegistered) {
  PlaceServiceFiles();
  app_->isWinXPOrLater = false;
  ASSERT_TRUE(SetUpWipeService()) << Transcript();
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kNotifyKey, L"Dllname"), Install() + L"qswipewln.dll");
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kNotifyKey, L"Logoff"), L"NotifyLogoff");
  EXPECT_EQ(ReadNumber(kNotifyKey, L"Asynchronous"), 0u);
  EXPECT_EQ(ReadNumber(kNotifyKey, L"Impersonate"), 0u);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindRegistryKey, kNotifyKey, true), 1);
}

// A task manager before 2.01 has no policy entry: the library is not called.
TEST_F(WipeServiceTest, AnOlderTaskManagerGetsNoPolicy) {
  PlaceServiceFiles();
  const std::wstring older = BuiltDistribution() + L"..\\package\\wipetm-2.00.9\\QSWipeTM.exe";
  ASSERT_TRUE(CopyFileW(older.c_str(), (Install() + L"QSWipeTM.exe").c_str(), FALSE)) << older;
  ASSERT_TRUE(SetUpWipeService()) << Transcript();
  EXPECT_EQ(Journal().find("qsgpupdt.dll|"), std::string::npos) << Journal();
  EXPECT_TRUE(HasKey(std::wstring(kServiceKey) + L"\\LogOn"));
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindWipeRemoval,
                            Install() + L"qsgpupdt.dll$Remove$" + Install() + L"QSWipeTM.exe", true),
            0);
}

TEST_F(WipeServiceTest, AMissingServiceProgramFailsWithItsMessageOnlyWhenInteractive) {
  for (bool silent : {true, false}) {
    app_->silent = silent;
    WatchMessages();
    EXPECT_FALSE(SetUpWipeService());
    StopWatching();
    if (silent) {
      EXPECT_TRUE(robot_.Shown().empty()) << Transcript();
    } else {
      ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
      EXPECT_EQ(robot_.Shown()[0].text,
                L"QSWipe service file does not exist\nFile '" + Install() + L"QSWipeSvc.exe'");
      EXPECT_EQ(robot_.Shown()[0].icon, L"stop");
    }
  }
}

// The service program that cannot be run, or runs without registering the service: each failure names itself.
TEST_F(WipeServiceTest, AServiceProgramThatFailsOrRegistersNothingNamesTheFailure) {
  ASSERT_EQ(ServiceState(), 0u) << "a QSWipeSvc service is left from elsewhere";
  const struct {
    const char* label;
    std::wstring program;  // what stands in the install folder as QSWipeSvc.exe; empty: a file that is no program
    const wchar_t* message;
  } cases[] = {
      {"no program", L"", L"Error in QSWipe service installation"},
      {"registers nothing", BuiltDistribution() + L"Program Files\\QSUpdt.exe", L"Error in opening QSWipe service"},
  };
  app_->silent = false;
  lstrcpyW(app_->setupTitle, L"Quellsafe Setup");
  for (const auto& c : cases) {
    PlaceServiceFiles();
    const std::wstring program = Install() + L"QSWipeSvc.exe";
    if (c.program.empty())
      ASSERT_TRUE(WriteTextFile(program, "not a program"));
    else
      ASSERT_TRUE(CopyFileW(c.program.c_str(), program.c_str(), FALSE));
    const size_t before = robot_.Shown().size();
    WatchMessages();
    EXPECT_FALSE(SetUpWipeService()) << c.label;
    StopWatching();
    std::vector<std::wstring> boxes;
    for (size_t i = before; i < robot_.Shown().size(); ++i) {
      const ShownWindow& box = robot_.Shown()[i];
      boxes.push_back(box.title + L"|" + box.text + L"|" + box.icon + L"|" + box.buttons);
    }
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Quellsafe Setup|" + std::wstring(c.message) + L"|stop|OK"}) << c.label;
    EXPECT_EQ(ServiceState(), 0u) << c.label;
  }
}

// The policy library's answers: an Add that fails fails the set-up (its removal entry was recorded first); a Refresh
// that did not take effect asks for a restart.
TEST_F(WipeServiceTest, ThePolicyLibrarysAnswersDecideTheSetUpAndTheRestart) {
  const struct {
    const wchar_t* add;
    const wchar_t* refresh;
    bool result;
    LONG restart;
  } cases[] = {{L"3", L"1", false, 0}, {L"0", L"0", true, 1}, {L"0", L"1", true, 0}};
  PlaceServiceFiles();
  for (const auto& c : cases) {
    ASSERT_TRUE(CopyFileW(BesideThisProgram(L"PolicyTestLibrary.dll").c_str(), (Install() + L"qsgpupdt.dll").c_str(),
                          FALSE));
    SetEnvironmentVariableW(L"QS_POLICY_ADD", c.add);
    SetEnvironmentVariableW(L"QS_POLICY_REFRESH", c.refresh);
    g_setup.rebootRequired = 0;
    SCOPED_TRACE(std::string("Add ") + static_cast<char>(c.add[0]) + ", Refresh " + static_cast<char>(c.refresh[0]));
    EXPECT_EQ(SetUpWipeService(), c.result) << Transcript();
    EXPECT_EQ(g_setup.rebootRequired, c.restart);
    EXPECT_EQ(CountLogRecords(LogPath(), kLogKindWipeRemoval,
                              Install() + L"qsgpupdt.dll$Remove$" + Install() + L"QSWipeTM.exe", true),
              1);
  }
  SetEnvironmentVariableW(L"QS_POLICY_ADD", nullptr);
  SetEnvironmentVariableW(L"QS_POLICY_REFRESH", nullptr);
}

// A wipe service that was there before the installation (another installation's) is recorded as such and its
// removal command is not recorded: the uninstaller keeps it. One marked for deletion (an earlier removal that could
// not stop it) is going: the setup records it as its own, with the command.
TEST_F(WipeServiceTest, ServiceThereBeforeIsKeptAndOneBeingDeletedIsNot) {
  PlaceServiceFiles();
  app_->isWinXPOrLater = true;
  const std::wstring removal = L"\"" + Install() + L"QSWipeSvc.exe\" -remove";
  const DWORD made = 0, existed = kServiceRecordExisted;
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(FindService(L"QSWipeSvc"), ServicePresence::Absent);
  const DWORD kind = kLogKindService | (IsWow64() ? kLogKind64BitSide : 0);
  for (bool beingDeleted : {true, false}) {
    DeleteFileW(LogPath().c_str());
    SC_HANDLE other = CreateServiceW(manager, L"QSWipeSvc", L"Other wipe service", SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                     L"C:\\Other\\wipesvc.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr) << GetLastError();
    // Deleted while a handle to it is open, it stays marked for deletion until the handle closes.
    if (beingDeleted) ASSERT_TRUE(DeleteService(other));
    EXPECT_EQ(FindService(L"QSWipeSvc"), beingDeleted ? ServicePresence::BeingDeleted : ServicePresence::Present);
    SetUpWipeService();  // the service program cannot register a service that is being deleted: that may fail
    EXPECT_TRUE(LogFindRecord(kind, L"QSWipeSvc", beingDeleted ? &made : &existed, false)) << beingDeleted;
    EXPECT_FALSE(LogFindRecord(kind, L"QSWipeSvc", beingDeleted ? &existed : &made, false)) << beingDeleted;
    EXPECT_EQ(CountLogRecords(LogPath(), kLogKindUninstallCommand, removal, true), beingDeleted ? 1 : 0);
    CloseServiceHandle(other);  // the one being deleted goes now; the other the tear-down's removal takes
  }
  CloseServiceHandle(manager);
}

// An upgrade over an installation that made the service finds it there: it stays the installation's.
TEST_F(WipeServiceTest, ServiceAnEarlierRunMadeStaysTheInstallations) {
  PlaceServiceFiles();
  app_->isWinXPOrLater = true;
  ASSERT_TRUE(SetUpWipeService()) << Transcript();
  ASSERT_EQ(FindService(L"QSWipeSvc"), ServicePresence::Present);
  ASSERT_TRUE(SetUpWipeService()) << Transcript();
  const DWORD existed = kServiceRecordExisted;
  const DWORD kind = kLogKindService | (IsWow64() ? kLogKind64BitSide : 0);
  EXPECT_FALSE(LogFindRecord(kind, L"QSWipeSvc", &existed, false));
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"QSWipeSvc", true), 1);
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindUninstallCommand, L"\"" + Install() + L"QSWipeSvc.exe\" -remove", true), 1);
}

}  // namespace
