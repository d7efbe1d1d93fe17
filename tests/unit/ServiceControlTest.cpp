// What the setup cannot do through advapi32 as asked: services without the binding, without administrator rights,
// and a running service that takes no stop control; the shutdown privilege without the functions it needs.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "components/DriverUtilityActions.h"
#include "components/UtilityCatalogue.h"
#include "components/UtilitySelection.h"
#include "log/UninstallLog.h"
#include "platform/AdvApiDll.h"
#include "integration/DriverService.h"
#include "platform/Restart.h"

namespace {

constexpr wchar_t kNoStopService[] = L"qstnostop";
constexpr wchar_t kNoStopEnd[] = L"QsTestNoStopServiceEnd";

// The test service that takes no stop control, made and started through the system's own calls, and taken away
// again (its event ends it).
class NoStopService {
 public:
  NoStopService() {
    manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    const std::wstring command = L"\"" + BesideThisProgram(L"qs_nostop_service.exe") + L"\" " + kNoStopEnd;
    service_ = CreateServiceW(manager_, kNoStopService, kNoStopService, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                              SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, command.c_str(), nullptr, nullptr, nullptr,
                              nullptr, nullptr);
    if (service_ && StartServiceW(service_, 0, nullptr)) WaitFor(SERVICE_RUNNING);
  }
  ~NoStopService() {
    HANDLE end = OpenEventW(EVENT_MODIFY_STATE, FALSE, kNoStopEnd);
    if (end) {
      SetEvent(end);
      CloseHandle(end);
      WaitFor(SERVICE_STOPPED);
    }
    if (service_) {
      DeleteService(service_);
      CloseServiceHandle(service_);
    }
    if (manager_) CloseServiceHandle(manager_);
  }
  DWORD State() const {
    SERVICE_STATUS status{};
    return service_ && QueryServiceStatus(service_, &status) ? status.dwCurrentState : 0;
  }

 private:
  void WaitFor(DWORD state) const {
    for (int i = 0; i < 200 && State() != state; ++i) Sleep(50);
  }
  SC_HANDLE manager_ = nullptr;
  SC_HANDLE service_ = nullptr;
};

// A running service that takes no stop control is left running, and counts as stopped (error 1052).
TEST_F(EngineTest, StopOfAServiceThatTakesNoStopSucceedsAndLeavesItRunning) {
  ASSERT_TRUE(AdvApi().Bind(false));
  NoStopService service;
  ASSERT_EQ(service.State(), static_cast<DWORD>(SERVICE_RUNNING));
  SC_HANDLE probe = AdvApi().OpenServiceW(AdvApi().ServiceManager(), kNoStopService, SERVICE_ALL_ACCESS);
  SERVICE_STATUS status{};
  ASSERT_FALSE(AdvApi().ControlService(probe, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SERVICE_CONTROL));
  AdvApi().CloseServiceHandle(probe);
  EXPECT_TRUE(StopServiceByName(kNoStopService));
  EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_RUNNING));
}

// In a process whose advapi32 binding is not made, a driver service is neither made nor recorded, and nothing is
// shown; without administrator rights (the manager the binding opens is refused) a stop is refused and the service
// keeps running.
class UnboundServiceBinding : public EngineTest {};

TEST_F(UnboundServiceBinding, DriverServiceIsNotMadeShownOrRecorded) {
  ASSERT_FALSE(AdvApi().Bound()) << "the process bound advapi32 before this case";
  app_->silent = false;
  g_setup.quietOperations = false;
  DriverServiceParams params{L"qstsvc", L"Primary disk", nullptr, kStartSystem, nullptr, nullptr, false, false,
                             kServiceKernelDriver};
  WatchMessages();
  EXPECT_FALSE(InstallDriverService(params));
  StopWatching();
  EXPECT_EQ(Transcript(), L"");
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindService, L"qstsvc", true), 0);
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE made = OpenServiceW(manager, L"qstsvc", SERVICE_QUERY_STATUS);
  EXPECT_EQ(made, nullptr);
  if (made) CloseServiceHandle(made);
  CloseServiceHandle(manager);
}

TEST_F(UnboundServiceBinding, StopWithoutAdministratorRightsIsRefusedAndTheServiceRuns) {
  ASSERT_FALSE(AdvApi().Bound()) << "the process bound advapi32 before this case";
  NoStopService service;
  ASSERT_EQ(service.State(), static_cast<DWORD>(SERVICE_RUNNING));
  AdvApi().SetManagerOpener([](CAdvAPIDll&) -> SC_HANDLE {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  });
  EXPECT_FALSE(StopServiceByName(kNoStopService));
  EXPECT_FALSE(StopServiceByName(L"qstmissing")) << "refused before the service is looked for";
  EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_RUNNING));
}

// Swap-file encryption left out: its driver service must be stopped, which a user without administrator rights
// cannot do. The step fails with the utility's error box.
TEST_F(UnboundServiceBinding, SwapDriverThatCannotBeStoppedFailsTheStepWithItsBox) {
  ASSERT_FALSE(AdvApi().Bound()) << "the process bound advapi32 before this case";
  AdvApi().SetManagerOpener([](CAdvAPIDll&) -> SC_HANDLE { return nullptr; });
  ResetUtilitySelection();
  EmbeddedUtility& swap = UtilityTable()[FindUtility(kSwapEncryptionName)];
  swap.enabled = 1;
  swap.isChecked = 0;
  swap.wasSeparatelyInstalled = 0;
  app_->isNT = true;
  app_->silent = false;
  robot_.AnswerWith(L"QSSetup", IDOK);
  WatchMessages();
  EXPECT_FALSE(SwapEncryptionAction(Install().c_str()));
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  const ShownWindow& box = robot_.Shown()[0];
  EXPECT_EQ(box.title + L"|" + box.text + L"|" + box.icon + L"|" + box.buttons,
            L"QSSetup|Error in registry settings uninstallation of Swap file encryption|stop|OK");
  ResetUtilitySelection();
}

}  // namespace

namespace {

// The shutdown privilege through a binding whose table lacks the functions a case names (the binding is made once a
// process, so each case has a process of its own): each call that fails shows "Shutdown error" with its name,
// unless quiet, and the privilege counts as not enabled.
std::vector<std::string> g_missingEntries;
FARPROC LookupWithout(HMODULE module, const char* name) {
  for (const std::string& missing : g_missingEntries)
    if (missing == name) return nullptr;
  return GetProcAddress(module, name);
}

class ShutdownPrivilegeBinding : public EngineTest {
 protected:
  // The boxes shown, one "title|text|icon|buttons" each, while the privilege is asked for.
  std::vector<std::wstring> Enable(std::vector<std::string> missing, bool quiet, bool* enabled) {
    EXPECT_FALSE(AdvApi().Bound()) << "the process bound advapi32 before this case";
    g_missingEntries = std::move(missing);
    AdvApi().SetProcLookup(LookupWithout);
    WatchMessages();
    SetLastError(ERROR_SUCCESS);
    *enabled = EnableShutdownPrivilege(nullptr, quiet);
    StopWatching();
    std::vector<std::wstring> boxes;
    for (const ShownWindow& box : robot_.Shown())
      if (box.title == L"Shutdown error") boxes.push_back(box.text + L"|" + box.icon + L"|" + box.buttons);
    return boxes;
  }
};

TEST_F(ShutdownPrivilegeBinding, TokenThatCannotBeOpenedIsNamed) {
  bool enabled = true;
  EXPECT_EQ(Enable({"OpenProcessToken"}, false, &enabled), std::vector<std::wstring>{L"OpenProcessToken|stop|OK"});
  EXPECT_FALSE(enabled);
}

TEST_F(ShutdownPrivilegeBinding, PrivilegeThatCannotBeLookedUpIsAnAdjustmentFailure) {
  bool enabled = true;
  EXPECT_EQ(Enable({"LookupPrivilegeValueA", "LookupPrivilegeValue"}, false, &enabled),
            std::vector<std::wstring>{L"AdjustTokenPrivileges|stop|OK"});
  EXPECT_FALSE(enabled);
}

TEST_F(ShutdownPrivilegeBinding, AdjustmentThatCannotBeMadeIsNamed) {
  bool enabled = true;
  EXPECT_EQ(Enable({"AdjustTokenPrivileges"}, false, &enabled),
            std::vector<std::wstring>{L"AdjustTokenPrivileges|stop|OK"});
  EXPECT_FALSE(enabled);
}

TEST_F(ShutdownPrivilegeBinding, QuietFailureShowsNothing) {
  bool enabled = true;
  EXPECT_EQ(Enable({"OpenProcessToken"}, true, &enabled), std::vector<std::wstring>{});
  EXPECT_FALSE(enabled);
}

}  // namespace
