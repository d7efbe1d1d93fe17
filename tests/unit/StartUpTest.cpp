#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Robot.h"
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "app/SetupApp.h"
#include "app/StartUp.h"
#include "log/RunningLogPlace.h"
#include "foundation/DiagnosticLog.h"
#include "foundation/OsVersion.h"

namespace {

// Runs the whole entry sequence inside this process, against a scratch distribution, with the
// service-manager probe answering as an administrator or not.
class EntryTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = ActiveOsProbes();
    // Another case of this process may have registered the class already.
    WNDCLASSEXW known{sizeof known};
    static bool classRegistered = RegisterMainWindowClass(GetModuleHandleW(nullptr)) ||
                                  GetClassInfoExW(GetModuleHandleW(nullptr), kMainWindowClass, &known);
    ASSERT_TRUE(classRegistered);
  }
  void TearDown() override {
    ActiveOsProbes() = saved_;
    ResetOsPredicateCache();
  }
  int Run(bool administrator, bool withPackage, const wchar_t* commandLine) {
    ActiveOsProbes().openServiceManagerWithAllAccess = administrator ? [] { return true; } : [] { return false; };
    ResetOsPredicateCache();
    EXPECT_TRUE(MakeDistribution(dist_.Path(), withPackage, false));
    robot_.StartInProcess();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const int code = RunSetup(instance, instance, commandLine, (dist_.Path() + L"setup.exe").c_str());
    robot_.Stop();
    return code;
  }
  ScratchFolder dist_;
  Robot robot_;
  OsProbes saved_{};
};

const wchar_t kAdminText[] =
    L"Administrator privileges are required to install Quellsafe software.\n"
    L"Please contact administrator of the machine to properly install the software.";

TEST_F(EntryTest, NonAdministratorIsStoppedWithStringOne) {
  EXPECT_EQ(Run(false, true, L""), 0);
  ASSERT_EQ(robot_.Shown().size(), 1u);
  const ShownWindow& box = robot_.Shown()[0];
  EXPECT_EQ(box.title, L"Quellsafe Setup");
  EXPECT_EQ(box.text, kAdminText);
  EXPECT_EQ(box.icon, L"stop");
}

TEST_F(EntryTest, NonAdministratorUnderZeroSuccessEndsWithOne) {
  EXPECT_EQ(Run(false, true, L"-Z"), 1);
  ASSERT_EQ(robot_.Shown().size(), 1u);
  EXPECT_EQ(robot_.Shown()[0].text, kAdminText);
}

TEST_F(EntryTest, SkipAdminCheckLetsANonAdministratorThrough) {
  // Past the administrator check the run reaches the install folder, which here cannot be made.
  EXPECT_EQ(Run(false, true, L"-A -S -P C:\\windows\\win.ini\\Quellsafe"), 0);
  ASSERT_EQ(robot_.Shown().size(), 1u);
  EXPECT_EQ(robot_.Shown()[0].title, L"Error in creation directory");
  EXPECT_EQ(robot_.Shown()[0].text, L"Folder name:\n'C:\\windows\\win.ini\\Quellsafe\\'\n");
}

// The rights check of a pre-flight: refused as the installation would refuse it, without a box; -A lets it pass. The
// log's last line is the summary.
TEST_F(EntryTest, PreflightJudgesRightsWithoutABox) {
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "-A" : "no -A");
    Diag::Start(false);
    EXPECT_EQ(Run(false, true, skip ? L"-A -C" : L"-C"), skip ? 1 : 0);
    Diag::Stop();
    EXPECT_TRUE(robot_.Shown().empty());
    const std::vector<BYTE> bytes = ReadWholeFile(logPath);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::string last = text.substr(text.rfind('\n') + 1);
    EXPECT_NE(last.find(skip ? "] Summary: run=check result=success exit=1 reason=none "
                             : "] Summary: run=check result=failure exit=0 reason=rights "),
              std::string::npos)
        << last;
    if (!skip) {
      EXPECT_NE(text.find("Message \"Quellsafe Setup\": Administrator privileges are required"), std::string::npos);
      EXPECT_NE(text.find("Message answered: OK (not shown: nobody is asked in this run)"), std::string::npos);
    }
  }
}

TEST_F(EntryTest, MissingPackageFileIsReportedNotTopmost) {
  EXPECT_EQ(Run(true, false, L""), 0);
  ASSERT_EQ(robot_.Shown().size(), 1u);
  const ShownWindow& box = robot_.Shown()[0];
  EXPECT_EQ(box.title, L"Quellsafe Install Error");
  EXPECT_EQ(box.text.rfind(L"This installation package does not support the version of Windows.\n", 0), 0u);
  EXPECT_EQ(box.icon, L"stop");
}

// The names in a folder, sorted; none when it does not exist.
std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (lstrcmpW(found.cFileName, L".") && lstrcmpW(found.cFileName, L"..")) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `run` on a thread of its own whose COM is initialised for the multithreaded apartment.
struct ComThreadRun {
  std::function<int()> run;
  int code = -1;
};
DWORD WINAPI RunInMultithreadedApartment(LPVOID param) {
  auto* outcome = static_cast<ComThreadRun*>(param);
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  outcome->code = outcome->run();
  CoUninitialize();
  return 0;
}

// A thread whose COM already runs in the multithreaded apartment cannot take the setup's single-threaded one: the
// start-up ends there with string 20, and the log it had begun is gone.
TEST_F(EntryTest, ComThatCannotBeInitialisedEndsWithStringTwenty) {
  wchar_t logFolder[MAX_PATH] = L"";
  ASSERT_TRUE(RunningLogFolder(logFolder));
  const std::vector<std::wstring> logsBefore = FolderEntries(logFolder);
  ComThreadRun outcome{[this] { return Run(true, true, L""); }};
  HANDLE thread = CreateThread(nullptr, 0, RunInMultithreadedApartment, &outcome, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(outcome.code, 0);
  ASSERT_EQ(robot_.Shown().size(), 1u);
  // (Wine shows no box topmost, whatever its flags ask: that part of the record says nothing here.)
  const ShownWindow& box = robot_.Shown()[0];
  EXPECT_EQ(box.kind + L"|" + box.title + L"|" + box.text + L"|" + box.icon + L"|" + box.buttons,
            L"MSGBOX|Setup error|Cannot initialize the Component Object Model(COM) library.|stop|OK");
  EXPECT_EQ(FolderEntries(logFolder), logsBefore);
}

// Builds the application object of a setup.exe in `dist` and runs its start-up preparation.
class PreparedApp {
 public:
  explicit PreparedApp(const std::wstring& dist) : app_((dist + L"setup.exe").c_str()) {
    g_setup = SetupState{};
    g_setup.app = &app_;
    g_setup.languageInstance = GetModuleHandleW(nullptr);
    PrepareApplication(app_);
  }
  ~PreparedApp() { g_setup = SetupState{}; }
  CSetupApp& App() { return app_; }

 private:
  CSetupApp app_;
};

TEST(PrepareApplication, IdentityDefaultsAndTitleSuffix) {
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), true, false));
  PreparedApp prepared(dist.Path());
  CSetupApp& app = prepared.App();

  EXPECT_STREQ(app.setupTitle, L"Quellsafe Setup");
  EXPECT_STREQ(app.makerName, L"Tarvel");
  EXPECT_STREQ(app.productName, L"Quellsafe");
  EXPECT_STREQ(app.mainProgramName, L"Quellsafe.exe");
  EXPECT_STREQ(app.titleSuffix, L" - v 8.0.1");
  EXPECT_STREQ(app.programGroupName, L"Quellsafe");
  EXPECT_EQ(app.sourceFolder, dist.Path());
  // The log of a first installation is not placed yet: its folder is made only once the run goes on to record
  // (where only administrators write, never in the distribution folder).
  EXPECT_STREQ(app.uninstallLogPath, L"");
  EXPECT_EQ(app.languageIndex, -1);
  EXPECT_EQ(app.pageX, -1);
  EXPECT_EQ(app.agreementPageId, 104u);

  wchar_t programFiles[MAX_PATH] = {};
  DWORD size = sizeof programFiles;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"ProgramFilesDir",
                         RRF_RT_REG_SZ, nullptr, programFiles, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(app.destinationFolder), std::wstring(programFiles) + L"\\Tarvel\\Quellsafe\\");
  EXPECT_NE(app.programsFolder[0], L'\0');
}

TEST(PrepareApplication, NoVersionResourceMeansNoSuffix) {
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), false, false));
  // A main program without a version resource.
  ASSERT_TRUE(CopyFileW((dist.Path() + L"License.txt").c_str(), (dist.Path() + L"Program Files\\Quellsafe.exe").c_str(),
                        FALSE));
  PreparedApp prepared(dist.Path());
  EXPECT_STREQ(prepared.App().titleSuffix, L"");
}

}  // namespace
