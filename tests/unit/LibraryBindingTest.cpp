#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "Robot.h"
#include "TestSupport.h"
#include "foundation/Handles.h"
#include "foundation/OsVersion.h"
#include "platform/AdminCheck.h"
#include "platform/AdvApiDll.h"
#include "platform/ComCtl32Dll.h"
#include "platform/SysDll.h"

namespace {

// A module table that lacks the functions a case names; everything else comes from the real library.
std::vector<std::string> g_missing;

// Compares the whole name, case included, so hiding "ControlServiceA" leaves "ControlService" to
// be found in the module.
FARPROC LookupWithGaps(HMODULE module, const char* name) {
  for (const std::string& missing : g_missing) {
    if (missing == name) return nullptr;
  }
  return GetProcAddress(module, name);
}

FARPROC Real(const char* name) { return GetProcAddress(GetModuleHandleW(L"advapi32.dll"), name); }

template <typename Fn>
FARPROC AsProc(Fn function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  return path;
}

std::wstring Lower(std::wstring text) {
  CharLowerW(text.data());
  return text;
}

class Binder : public testing::Test {
 protected:
  void TearDown() override { g_missing.clear(); }
  // A binding of its own over the gapped table; the manager is never opened unless a case asks.
  static SC_HANDLE NoManager(CAdvAPIDll&) { return nullptr; }
  // Must run before Bind, since the answer of the first Bind is kept. SetProcLookup is given a
  // plain function, which is why the list of gaps travels through the global g_missing.
  void Prepare(CAdvAPIDll& binding, std::vector<std::string> missing) {
    g_missing = std::move(missing);
    binding.SetProcLookup(LookupWithGaps);
    binding.SetManagerOpener(NoManager);
  }
};

struct BindingCase {
  const char* label;
  std::vector<std::string> missing;
  bool bound;
  FARPROC (*entry)(const CAdvAPIDll::FunctionTable&);
  const char* expectedExport;  // what the entry must hold; null: empty
};

TEST_F(Binder, FallbacksAndMissingFunctions) {
  using Table = CAdvAPIDll::FunctionTable;
  const BindingCase cases[] = {
      {"ControlServiceA missing: the older name", {"ControlServiceA"}, true,
       [](const Table& t) { return AsProc(t.controlServiceA); }, "ControlService"},
      {"both stop names missing: entry empty", {"ControlServiceA", "ControlService"}, true,
       [](const Table& t) { return AsProc(t.controlServiceA); }, nullptr},
      {"DeleteServiceA missing: the older name", {"DeleteServiceA"}, true,
       [](const Table& t) { return AsProc(t.deleteServiceA); }, "DeleteService"},
      {"QueryServiceConfigW missing still binds", {"QueryServiceConfigW"}, true,
       [](const Table& t) { return AsProc(t.queryServiceConfigW); }, nullptr},
      {"RegDeleteKeyExW missing still binds", {"RegDeleteKeyExW"}, true,
       [](const Table& t) { return AsProc(t.regDeleteKeyExW); }, nullptr},
      {"full table", {}, true, [](const Table& t) { return AsProc(t.getTokenInformation); }, "GetTokenInformation"},
      {"SetSecurityDescriptorDacl missing fails the binding", {"SetSecurityDescriptorDacl"}, false,
       [](const Table& t) { return AsProc(t.openSCManagerA); }, nullptr},
      {"OpenSCManagerA missing fails the binding", {"OpenSCManagerA"}, false,
       [](const Table& t) { return AsProc(t.closeServiceHandle); }, nullptr},
  };
  for (const BindingCase& c : cases) {
    SCOPED_TRACE(c.label);
    CAdvAPIDll binding;
    Prepare(binding, c.missing);
    // Two kinds of function show here: without an optional one such as RegDeleteKeyExW the binding
    // succeeds with status 0 and an empty entry, without a required one such as OpenSCManagerA it
    // fails with status 2.
    EXPECT_EQ(binding.Bind(false), c.bound);
    EXPECT_EQ(binding.GetStatus(), c.bound ? 0u : 2u);
    // After a failed binding the entry is empty even when its own export exists: with
    // SetSecurityDescriptorDacl hidden, openSCManagerA must be null.
    EXPECT_EQ(c.entry(binding.Functions()), c.expectedExport ? Real(c.expectedExport) : nullptr);
    // Bound or not, the answer is final: the table is not looked up again.
    g_missing.clear();
    EXPECT_EQ(binding.Bind(false), c.bound);
    EXPECT_EQ(c.entry(binding.Functions()), c.expectedExport ? Real(c.expectedExport) : nullptr);
  }
}

// The wrappers report an empty entry in the manner of their own return type: the BOOL ones return
// FALSE, RegDeleteKeyExW returns ERROR_PROC_NOT_FOUND, and the two ACL calls return -1 as a DWORD.
TEST_F(Binder, WrappersOfMissingFunctionsFailWithTheirValues) {
  CAdvAPIDll binding;
  Prepare(binding, {"QueryServiceConfigW", "RegDeleteKeyExW", "SetEntriesInAclW", "ConvertSidToStringSidW",
                    "SetNamedSecurityInfoW"});
  ASSERT_TRUE(binding.Bind(false));
  DWORD needed = 0;
  EXPECT_FALSE(binding.QueryServiceConfigW(nullptr, nullptr, 0, &needed));
  EXPECT_EQ(binding.RegDeleteKeyExW(HKEY_CURRENT_USER, L"Software\\QsNoSuchKey", KEY_WOW64_64KEY, 0),
            ERROR_PROC_NOT_FOUND);
  PACL acl = nullptr;
  EXPECT_EQ(binding.SetEntriesInAclW(0, nullptr, nullptr, &acl), static_cast<DWORD>(-1));
  LPWSTR text = nullptr;
  EXPECT_FALSE(binding.ConvertSidToStringSidW(nullptr, &text));
  EXPECT_EQ(binding.SetNamedSecurityInfoW(nullptr, SE_FILE_OBJECT, 0, nullptr, nullptr, nullptr, nullptr),
            static_cast<DWORD>(-1));
  // A function missing at one call leaves the binding whole.
  EXPECT_TRUE(binding.Bind(false));
  EXPECT_EQ(binding.GetStatus(), 0u);
  // And the present ones work.
  EXPECT_NE(binding.RegDeleteKeyExA(HKEY_CURRENT_USER, "Software\\QsNoSuchKey", KEY_WOW64_64KEY, 0),
            ERROR_PROC_NOT_FOUND);
}

// A user who cannot open the manager gets a binding without it; a retry that succeeds is kept.
int g_opens = 0;
// Counts its calls, then answers: the first raises g_opens to 1 and yields null, the second raises
// it to 2 and opens the real manager.
SC_HANDLE OpensOnSecondTry(CAdvAPIDll& binding) {
  return ++g_opens >= 2 ? CAdvAPIDll::OpenWithAllAccess(binding) : nullptr;
}

TEST_F(Binder, ManagerNotOpenableStillBindsAndARetryIsKept) {
  CAdvAPIDll binding;
  Prepare(binding, {});
  binding.SetManagerOpener(OpensOnSecondTry);
  g_opens = 0;
  ASSERT_TRUE(binding.Bind(false));
  EXPECT_EQ(binding.GetStatus(), 0u);
  EXPECT_EQ(binding.ServiceManager(), nullptr);
  EXPECT_FALSE(CheckAdministratorPrivileges(binding, false));
  EXPECT_EQ(g_opens, 1);
  EXPECT_TRUE(CheckAdministratorPrivileges(binding, true));
  EXPECT_NE(binding.ServiceManager(), nullptr);
  EXPECT_TRUE(CheckAdministratorPrivileges(binding, false));
  // Bind made the first call and the check with true the second. The last check found the kept
  // handle, so the count stays at 2.
  EXPECT_EQ(g_opens, 2);
}

TEST_F(Binder, ProcessWideCheckFollowsTheServiceManagerProbe) {
  // A copy of the process-wide probes. It is put back before the second check, which needs the
  // real probe, and so that later tests do not meet the one that refuses.
  const OsProbes saved = ActiveOsProbes();
  ActiveOsProbes().openServiceManagerWithAllAccess = [] { return false; };
  EXPECT_FALSE(CheckAdministratorPrivileges(true));
  EXPECT_TRUE(AdvApi().Bound());
  EXPECT_EQ(AdvApi().ServiceManager(), nullptr);
  ActiveOsProbes() = saved;
  EXPECT_TRUE(CheckAdministratorPrivileges(false));  // Wine grants every user the manager
  EXPECT_NE(AdvApi().ServiceManager(), nullptr);
}

TEST_F(Binder, InvalidFunctionMessageNamesTheEntryAndLine) {
  CAdvAPIDll binding(true);
  Prepare(binding, {"CreateServiceW"});
  Robot robot;
  robot.StartInProcess();
  EXPECT_EQ(binding.CreateServiceW(nullptr, L"x", L"x", 0, 0, 0, 0, L"x", nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  robot.Stop();

  // Compared word for word, so the entry name and line number in the text are part of what the
  // wrapper must keep. The system line and the path depend on the machine and are built at run
  // time.
  const std::wstring expected = std::wstring(L"advapi32.dll - Invalid function is detected!\nFunction: ") +
                                L"CAdvAPIDll::CreateServiceA\nLine: 610\n" + OsDiagnosticLine() +
                                L"\nDll path: " + ModulePath(binding.Module());
  // The binding itself reports the missing lookup first, the wrapper then its check.
  ASSERT_EQ(robot.Shown().size(), 2u);
  EXPECT_EQ(robot.Shown()[0].title, L"Error");
  EXPECT_EQ(robot.Shown()[0].text, L"Can not get procedure address - 'CreateServiceW'");
  const ShownWindow& box = robot.Shown()[1];
  EXPECT_EQ(Lower(box.title), L"unit_tests.exe");
  EXPECT_EQ(box.text, expected);
  EXPECT_EQ(box.icon, L"stop");
}

// The service wrappers that installation and removal call, on a real service of the prefix.
TEST(ServiceWrappers, CreateQueryStopAndDelete) {
  ASSERT_TRUE(CheckAdministratorPrivileges(false));
  CAdvAPIDll& advapi = AdvApi();
  const SC_HANDLE manager = advapi.ServiceManager();
  ASSERT_NE(manager, nullptr);
  // Quoted because the path may contain blanks. The program is not run: the service is created for
  // start on demand and nothing here starts it.
  const std::wstring binary = L"\"" + SystemFolder() + L"\\cmd.exe\"";
  UniqueServiceHandle created(advapi.CreateServiceW(manager, L"QsBindingTestService", L"QsBindingTestService",
                                                    SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                                    SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, binary.c_str(),
                                                    nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(created.Valid()) << GetLastError();
  // Closes the creating handle, so that the one opened by name below is the last when the service
  // is deleted.
  created.Reset();

  UniqueServiceHandle service(advapi.OpenServiceW(manager, L"QsBindingTestService", SERVICE_ALL_ACCESS));
  ASSERT_TRUE(service.Valid());
  SERVICE_STATUS status{};
  EXPECT_TRUE(advapi.QueryServiceStatus(service.Get(), &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_FALSE(advapi.ControlService(service.Get(), SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
  EXPECT_TRUE(advapi.DeleteService(service.Get()));
  // DeleteService marks the service for deletion, and it goes away when its last handle closes.
  // Without this Reset the open below could still find it.
  service.Reset();
  EXPECT_EQ(advapi.OpenServiceW(manager, L"QsBindingTestService", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
}

TEST(LibraryLoading, FailuresAreReportedOnlyWhenAskedAndBounded) {
  Robot robot;
  robot.StartInProcess();
  CDll quiet;
  EXPECT_FALSE(quiet.Load(false, L"qs-no-such-library.dll", nullptr, 2));  // only exactly 1 shows
  CDll loud;
  EXPECT_FALSE(loud.Load(false, L"qs-no-such-library.dll", nullptr, 1));
  EXPECT_EQ(loud.GetStatus(), 1u);
  EXPECT_EQ(loud.Module(), nullptr);
  // Both names are unusable, one longer than MAX_PATH and one empty; the 0 keeps them silent, so
  // they add nothing to the robot's record.
  EXPECT_FALSE(loud.Load(false, std::wstring(400, L'a').c_str(), nullptr, 0));
  EXPECT_FALSE(loud.Load(false, L"", nullptr, 0));

  CDll kernel;
  ASSERT_TRUE(kernel.Load(false, L"kernel32.dll", "GetVersion", 1));
  EXPECT_EQ(kernel.GetStatus(), 0u);
  EXPECT_EQ(kernel.LastFunction(), GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetVersion"));
  FARPROC address = reinterpret_cast<FARPROC>(1);
  // Longer than the message buffer. The text before the name has 33 characters, so of the 600
  // letters 226 fit into the 259 before the terminator, and the closing quote is cut off as well.
  const std::string longName(600, 'F');
  EXPECT_FALSE(kernel.Lookup(longName.c_str(), true, &address));
  EXPECT_EQ(address, nullptr);
  EXPECT_EQ(kernel.GetStatus(), 2u);
  kernel.Free();
  EXPECT_EQ(kernel.GetStatus(), 1u);
  EXPECT_FALSE(kernel.Lookup("GetVersion", true));  // nothing held: no lookup, no message
  robot.Stop();

  // One box comes from the load that asked with 1 and one from the lookup of the long name; the
  // other failures stayed silent.
  ASSERT_EQ(robot.Shown().size(), 2u);
  EXPECT_EQ(robot.Shown()[0].title, L"Error");
  EXPECT_EQ(robot.Shown()[0].text, L"Can not load module 'qs-no-such-library.dll'\nerr - 126");
  EXPECT_EQ(robot.Shown()[0].icon, L"stop");
  // The lookup text is cut to 260 bytes with its terminator.
  EXPECT_EQ(robot.Shown()[1].text, L"Can not get procedure address - '" + std::wstring(259 - 33, L'F'));
}

TEST(LibraryLoading, BareNamesComeOnlyFromTheSystemFolder) {
  wchar_t path[MAX_PATH];
  ASSERT_TRUE(ResolveLibraryPath(L"advapi32.dll", path, MAX_PATH));
  EXPECT_EQ(Lower(path), Lower(SystemFolder() + L"\\advapi32.dll"));
  ASSERT_TRUE(ResolveLibraryPath(L"C:\\Product\\QSKeyMan.dll", path, MAX_PATH));
  EXPECT_STREQ(path, L"C:\\Product\\QSKeyMan.dll");
  EXPECT_FALSE(ResolveLibraryPath(L"advapi32.dll", path, 10));
  // 260 letters plus a terminator do not fit a buffer of 260, even before the system folder is put
  // in front.
  EXPECT_FALSE(ResolveLibraryPath(std::wstring(MAX_PATH, L'a').c_str(), path, MAX_PATH));

  // A library planted in the current folder is found by a plain load, never by the binder's bare name.
  const std::wstring standIn = BuiltDistribution() + L"Program Files\\QSKeyMan.dll";
  ASSERT_TRUE(FileExists(standIn)) << "the sample distribution must be built";
  ScratchFolder planted;
  ASSERT_TRUE(CopyFileW(standIn.c_str(), (planted.Path() + L"qsplanted.dll").c_str(), FALSE));
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(planted.Path().c_str()));
  // The counter-check: the file is loadable from the current folder, so the refusal by CDll comes
  // from where it looks and not from the file itself.
  HMODULE plain = LoadLibraryW(L"qsplanted.dll");
  CDll bare;
  const bool bareLoaded = bare.Load(false, L"qsplanted.dll", nullptr, 0);
  // The current folder belongs to the whole process, so it is restored before the checks below,
  // where an ASSERT could leave the test early.
  SetCurrentDirectoryW(previous);
  EXPECT_NE(plain, nullptr);
  if (plain) FreeLibrary(plain);
  EXPECT_FALSE(bareLoaded);

  CDll full;
  ASSERT_TRUE(full.Load(true, (planted.Path() + L"qsplanted.dll").c_str(), nullptr, 0));
  EXPECT_EQ(Lower(ModulePath(full.Module())), Lower(planted.Path() + L"qsplanted.dll"));
  full.Free();

  CDll system;
  ASSERT_TRUE(system.Load(false, L"version.dll", nullptr, 0));
  EXPECT_EQ(Lower(ModulePath(system.Module())), Lower(SystemFolder() + L"\\version.dll"));
  EXPECT_STREQ(system.ModuleName(), L"version.dll");
}

TEST(SystemLibraries, VersionRecordAndCommonControls) {
  cComCtl32Dll& comctl = ComCtl32();
  ASSERT_NE(comctl.Module(), nullptr);
  // The record is five DWORDs: its size, major, minor, build and platform, 5 * 4 = 20 bytes.
  EXPECT_EQ(comctl.Version().size, 20u);
  EXPECT_GE(comctl.Version().major, 5u);
  EXPECT_TRUE(InitCommonControlsFor(ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS));

  // A library without "DllGetVersion" is refused, and refused again on the next call.
  CSysDll noVersion;
  // version.dll loads but has no such export; the load is then undone, hence the null module
  // together with status 2.
  EXPECT_FALSE(noVersion.LoadIfNeeded(false, L"version.dll", false));
  EXPECT_EQ(noVersion.GetStatus(), 2u);
  EXPECT_EQ(noVersion.Module(), nullptr);
  EXPECT_FALSE(noVersion.LoadIfNeeded(false, L"version.dll", false));
}

}  // namespace
