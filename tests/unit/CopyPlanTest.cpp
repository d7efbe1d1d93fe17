#include <string>
#include <vector>

#include "EngineFixture.h"
#include "components/WipeActions.h"
#include "engine/CopyEngine.h"
#include "engine/CopyPlan.h"
#include "engine/CopyProgress.h"
#include "platform/SharedCount.h"
#include "log/UninstallLog.h"
#include "platform/Wow64.h"

namespace {

// One marker file per folder of the distribution, named so that it cannot meet another test's files.
struct PlanFolder {
  const wchar_t* folder;
  const wchar_t* marker;
};
// A new distribution folder needs a row here, since the fixture makes its folders and markers from
// this table.
const PlanFolder kPlanFolders[] = {
    {L"SYSTEM", L"system"},
    {L"SystemXP_amd64", L"system64"},
    {L"Drivers", L"driversnt4"},
    {L"Drivers95", L"drivers95"},
    {L"Drivers2000", L"drivers2000"},
    {L"DriversXP_amd64", L"drivers64"},
    {L"Program Files", L"program"},
    {L"Program files XP", L"programxp"},
    {L"Program files XP_amd64", L"program64"},
    {L"Shared\\i386", L"shared"},
    {L"Shared\\amd64", L"shared64"},
};

class CopyPlanTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    wchar_t token[32];
    // The process id keeps the markers of runs at the same time apart in the system folder they
    // share: process 1234 gets names such as qsplan1234-system.dll. With at most 10 digits the
    // text takes 17 characters of the 32.
    wsprintfW(token, L"qsplan%lu-", GetCurrentProcessId());
    token_ = token;
    for (const PlanFolder& f : kPlanFolders) {
      MakeFolders(Source() + f.folder + L"\\");
      ASSERT_TRUE(WriteTextFile(Source() + f.folder + L"\\" + Marker(f.marker), std::string("from ") + "dist"));
    }
    ASSERT_TRUE(WriteTextFile(Source() + L"qslock8.ver", "8.0.1"));
    MakeFolders(Install());
    // The path comes without a closing backslash, so its users add one.
    GetSystemDirectoryW(system_, MAX_PATH);
  }
  void TearDown() override {
    WowRedirectionGuard native(true);
    for (const PlanFolder& f : kPlanFolders) {
      for (const std::wstring& folder : {std::wstring(system_) + L"\\", std::wstring(system_) + L"\\drivers\\"}) {
        DeleteFileW((folder + Marker(f.marker)).c_str());
      }
    }
    EngineTest::TearDown();
  }
  std::wstring Marker(const wchar_t* name) const { return token_ + name + L".dll"; }
  // Whether the marker is in the folder as the native system sees it.
  bool InNativeFolder(const std::wstring& folder, const wchar_t* marker) const {
    // The guard lives only for this call, so the checks that follow see the 32-bit view again.
    WowRedirectionGuard native(true);
    return FileExists(folder + Marker(marker));
  }
  // Whether the marker is in the folder as this 32-bit program sees it.
  bool InOwnView(const std::wstring& folder, const wchar_t* marker) const { return FileExists(folder + Marker(marker)); }

  std::wstring token_;
  wchar_t system_[MAX_PATH] = {};
};

TEST_F(CopyPlanTest, FoldersOfTheRunningSystemReachTheirPlaces) {
  ASSERT_TRUE(WriteTextFile(Source() + (IsWow64() ? L"DriversXP_amd64\\" : L"Drivers2000\\") + L"MftWipeFilter.sys",
                            "filter"));
  ASSERT_TRUE(CopyAllFiles(nullptr, WipeUtilityCopySteps()));
  const std::wstring system = std::wstring(system_) + L"\\";
  const std::wstring drivers = system + L"drivers\\";
  const std::wstring shared = Root() + L"Tarvel\\Shared\\";
  const std::wstring shared64 = Root() + L"Tarvel\\Shared64\\";
  EXPECT_TRUE(InOwnView(system, L"system"));
  EXPECT_TRUE(InOwnView(Install(), L"program"));
  EXPECT_TRUE(InOwnView(Install(), L"programxp"));
  EXPECT_EQ(ReadTextFile(Install() + L"qslock8.ver"), "8.0.1");
  EXPECT_TRUE(InOwnView(shared, L"shared"));
  EXPECT_TRUE(CopyPhase().mftWipeFilterPresent);
  EXPECT_FALSE(InNativeFolder(drivers, L"drivers95"));
  EXPECT_FALSE(InNativeFolder(drivers, L"driversnt4"));
  if (IsWow64()) {
    EXPECT_EQ(GetNativeProcessorType(), kProcessorAmd64);
    // 64-bit system files and drivers reach the native folders, not the 32-bit ones.
    EXPECT_TRUE(InNativeFolder(system, L"system64"));
    EXPECT_FALSE(InOwnView(system, L"system64"));
    EXPECT_TRUE(InNativeFolder(drivers, L"drivers64"));
    EXPECT_FALSE(InOwnView(drivers, L"drivers64"));
    EXPECT_FALSE(InNativeFolder(drivers, L"drivers2000"));
    EXPECT_FALSE(InOwnView(drivers, L"drivers2000"));
    EXPECT_TRUE(InOwnView(Install(), L"program64"));
    EXPECT_TRUE(InOwnView(shared64, L"shared64"));
  } else {
    EXPECT_TRUE(InOwnView(drivers, L"drivers2000"));
    EXPECT_FALSE(InOwnView(system, L"system64"));
    EXPECT_FALSE(InOwnView(Install(), L"program64"));
    EXPECT_FALSE(FileExists(shared64));
  }
  // Shared files count once for this installation.
  EXPECT_EQ(GetSharedCount((system + Marker(L"system")).c_str()), 1u);
  EXPECT_EQ(GetSharedCount((shared + Marker(L"shared")).c_str()), 1u);
  SetSharedCount((system + Marker(L"system")).c_str(), 0);
  SetSharedCount((shared + Marker(L"shared")).c_str(), 0);
}

TEST_F(CopyPlanTest, MissingFolderOfTheRunningSystemStopsTheCopy) {
  RemoveTree(Source() + L"Program files XP\\");
  WatchMessages();
  EXPECT_FALSE(CopyAllFiles(nullptr, WipeUtilityCopySteps()));
  StopWatching();
  ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
  EXPECT_EQ(robot_.Shown()[0].title, L"Copy Files -> Invalid source folder");
  EXPECT_EQ(robot_.Shown()[0].text, Source() + L"Program files XP\\");
  EXPECT_FALSE(FileExists(Install() + L"qslock8.ver"));
}

// The product's running programs, as windows of their classes on a thread of their own: each notes the text of a
// WM_SETTINGCHANGE it is sent.
class RunningProductWindows {
 public:
  RunningProductWindows() {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Main, this, 0, nullptr);
    WaitForSingleObject(ready_, 10000);
  }
  ~RunningProductWindows() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
    CloseHandle(ready_);
  }
  // "class=text" for each message received, in order.
  std::vector<std::string> Received() const { return received_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTINGCHANGE) {
      auto* self = reinterpret_cast<RunningProductWindows*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      char name[64] = {};
      GetClassNameA(window, name, 64);
      self->received_.push_back(std::string(name) + "=" + (lParam ? reinterpret_cast<const char*>(lParam) : ""));
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static DWORD WINAPI Main(LPVOID param) {
    auto* self = static_cast<RunningProductWindows*>(param);
    self->threadId_ = GetCurrentThreadId();
    for (const char* name : {"QSResidentClass", "Quellsafe Control Panel", "QSWipeTMWndClass", "QSArchWndClass",
                             "QSOtherToolClass"}) {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = Proc;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = name;
      RegisterClassA(&windowClass);
      HWND window = CreateWindowExA(0, name, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, windowClass.hInstance,
                                    nullptr);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->windows_.push_back(window);
    }
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the test goes on
    SetEvent(self->ready_);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    for (HWND window : self->windows_) DestroyWindow(window);
    return 0;
  }
  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  std::vector<HWND> windows_;
  std::vector<std::string> received_;
};

// An upgrade asks the product's running programs, by their window classes, to let go of their files before
// anything is copied; with -D, or in a first installation, nothing is sent. (The system folder is missing here,
// so the copy stops right after.)
TEST_F(CopyPlanTest, AnUpgradeWithoutCompactDialogAsksRunningProgramsToLetGo) {
  RemoveTree(Source() + L"SYSTEM\\");
  const std::vector<std::string> all = {"QSResidentClass=UnInstall", "Quellsafe Control Panel=UnInstall",
                                        "QSWipeTMWndClass=UnInstall", "QSArchWndClass=UnInstall"};
  const struct {
    bool upgrade;
    bool compact;
    std::vector<std::string> received;
  } cases[] = {{true, false, all}, {true, true, {}}, {false, false, {}}};
  for (const auto& c : cases) {
    RunningProductWindows programs;
    app_->upgrade = c.upgrade;
    app_->compactCopyDialog = c.compact;
    WatchMessages();
    EXPECT_FALSE(CopyAllFiles(nullptr, WipeUtilityCopySteps()));
    StopWatching();
    EXPECT_EQ(programs.Received(), c.received) << "upgrade " << c.upgrade << ", compact " << c.compact;
  }
}

// One step of a plan as text: "source -> destination" relative to the distribution, with the system folder as
// "<system>\", the install folder's parent as "<parent>\", and the step's rules after it.
std::wstring StepText(const CopyStep& step, const std::wstring& source, const std::wstring& parent) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  auto relative = [&](std::wstring path) {
    for (const auto& [from, to] : {std::pair<std::wstring, std::wstring>{source, L""},
                                   {parent, L"<parent>\\"},
                                   {std::wstring(system) + L"\\", L"<system>\\"}}) {
      if (path.compare(0, from.size(), from) == 0) return to + path.substr(from.size());
    }
    return path;
  };
  std::wstring text = relative(step.source) + L" -> " + relative(step.destination);
  if (step.kind == CopyStepKind::SharedFolder) text += L" made";
  if (step.kind == CopyStepKind::VersionFile) text += L" whole";
  if (step.checkShared) text += L" shared";
  if (step.wow64) text += L" 64";
  return text;
}

// Each Windows and processor gets its folders, in the copy's order, each to its place under its rules; the
// driver folder the copy takes is the one the cipher modules are read from.
TEST_F(CopyPlanTest, EachPlatformGetsItsFoldersInTheCopysOrder) {
  const std::wstring parent = Root() + L"Tarvel\\";
  const std::wstring program = L"<parent>\\Quellsafe\\";
  const struct {
    const char* name;
    CopyPlatform platform;
    const wchar_t* drivers;
    bool driversCopied;
    std::vector<std::wstring> steps;
  } cases[] = {
      {"95/98/Me", {false, 4, kProcessorIntelPentium}, L"Drivers95", true,
       {L"SYSTEM\\ -> <system>\\ shared", L"Drivers95\\ -> <system>\\ shared", L"Program files\\ -> " + program,
        L"qslock8.ver -> " + program + L"qslock8.ver whole", L"Shared\\i386\\ -> <parent>\\Shared\\ made shared"}},
      {"NT 4", {true, 4, kProcessorIntel486}, L"Drivers", true,
       {L"SYSTEM\\ -> <system>\\ shared", L"Drivers\\ -> <system>\\drivers\\ shared", L"Program files\\ -> " + program,
        L"qslock8.ver -> " + program + L"qslock8.ver whole", L"Shared\\i386\\ -> <parent>\\Shared\\ made shared"}},
      {"XP on x86", {true, 5, kProcessorIntelPentium}, L"Drivers2000", true,
       {L"SYSTEM\\ -> <system>\\ shared", L"Drivers2000\\ -> <system>\\drivers\\ shared",
        L"Program files\\ -> " + program, L"Program files XP\\ -> " + program,
        L"qslock8.ver -> " + program + L"qslock8.ver whole", L"Shared\\i386\\ -> <parent>\\Shared\\ made shared"}},
      {"Vista on x64", {true, 6, kProcessorAmd64}, L"DriversXP_amd64", true,
       {L"SYSTEM\\ -> <system>\\ shared", L"SystemXP_amd64\\ -> <system>\\ shared 64",
        L"DriversXP_amd64\\ -> <system>\\drivers\\ shared 64", L"Program files\\ -> " + program,
        L"Program files XP\\ -> " + program, L"Program files XP_amd64\\ -> " + program,
        L"qslock8.ver -> " + program + L"qslock8.ver whole", L"Shared\\i386\\ -> <parent>\\Shared\\ made shared",
        L"Shared\\amd64\\ -> <parent>\\Shared64\\ made shared 64"}},
      {"XP on Itanium", {true, 5, kProcessorItanium}, L"DriversXP_ia64", true,
       {L"SYSTEM\\ -> <system>\\ shared", L"SystemXP_ia64\\ -> <system>\\ shared 64",
        L"DriversXP_ia64\\ -> <system>\\drivers\\ shared 64", L"Program files\\ -> " + program,
        L"Program files XP\\ -> " + program, L"Program files XP_ia64\\ -> " + program,
        L"qslock8.ver -> " + program + L"qslock8.ver whole", L"Shared\\i386\\ -> <parent>\\Shared\\ made shared",
        L"Shared\\ia64\\ -> <parent>\\Shared64\\ made shared 64"}},
      // A processor the distribution has no drivers for: none are copied, the modules are looked for in Drivers2000.
      {"Windows 7 on another processor", {true, 6, 0}, L"Drivers2000", false,
       {L"SYSTEM\\ -> <system>\\ shared", L"Program files\\ -> " + program, L"Program files XP\\ -> " + program,
        L"qslock8.ver -> " + program + L"qslock8.ver whole", L"Shared\\i386\\ -> <parent>\\Shared\\ made shared"}},
  };
  for (const auto& c : cases) {
    const DriverFolder drivers = DriverFolderFor(c.platform);
    EXPECT_STREQ(drivers.name, c.drivers) << c.name;
    EXPECT_EQ(drivers.copied, c.driversCopied) << c.name;
    EXPECT_EQ(drivers.intoDriversFolder, c.platform.isNT) << c.name;
    CopyPlan plan;
    ASSERT_TRUE(MakeCopyPlan(Source().c_str(), Install().c_str(), c.platform, &plan)) << c.name;
    std::vector<std::wstring> steps;
    for (int i = 0; i < plan.count; ++i) steps.push_back(StepText(plan.steps[i], Source(), parent));
    EXPECT_EQ(steps, c.steps) << c.name;
    if (c.driversCopied) {
      ASSERT_GE(plan.driverStep, 0) << c.name;
      EXPECT_EQ(steps[plan.driverStep].find(std::wstring(c.drivers) + L"\\ -> "), 0u) << c.name;
    } else {
      EXPECT_EQ(plan.driverStep, -1) << c.name;
    }
    EXPECT_EQ(std::wstring(plan.sharedParent), Root() + L"Tarvel") << c.name;
  }
}

// A plan whose paths do not fit is refused whole; an install folder at a drive's root has no place for the shared
// folders: the plan lists none, and the copy, having copied the rest, fails.
TEST_F(CopyPlanTest, APlanThatDoesNotFitIsRefusedAndARootFolderHasNoSharedFolders) {
  CopyPlan plan;
  const CopyPlatform platform{true, 5, kProcessorIntelPentium};
  EXPECT_FALSE(MakeCopyPlan(Source().c_str(), (Install() + std::wstring(kCopyPathChars, L'x') + L"\\").c_str(),
                            platform, &plan));
  ASSERT_TRUE(MakeCopyPlan(Source().c_str(), L"Q:\\", platform, &plan));
  EXPECT_EQ(plan.sharedParent[0], L'\0');
  ASSERT_GT(plan.count, 0);
  EXPECT_EQ(plan.steps[plan.count - 1].kind, CopyStepKind::VersionFile);
}

// What the caller puts around the files runs at its places: the step before whatever comes, the step after even
// when the files failed, its failure failing the phase, and the program's uninstall command recorded last.
TEST_F(CopyPlanTest, TheCallersStepsRunAroundTheFiles) {
  const struct {
    const char* name;
    bool removeSystemFolder;
    bool afterSucceeds;
    bool result;
  } cases[] = {
      {"all went well", false, true, true},
      {"the step after fails", false, false, false},
      {"the files failed", true, true, false},
  };
  for (const auto& c : cases) {
    if (c.removeSystemFolder) RemoveTree(Source() + L"SYSTEM\\");
    static int beforeRuns;
    static bool afterRan;
    static bool afterResult;
    beforeRuns = 0;
    afterRan = false;
    afterResult = c.afterSucceeds;
    CopyPhaseSteps around;
    around.beforeFiles = [] { return ++beforeRuns, false; };
    around.afterFiles = [] { return afterRan = true, afterResult; };
    around.uninstallProgram = L"Tool.exe";
    WatchMessages();
    EXPECT_EQ(CopyAllFiles(nullptr, around), c.result) << c.name;
    StopWatching();
    EXPECT_EQ(beforeRuns, 1) << c.name;
    EXPECT_TRUE(afterRan) << c.name;
  }
  EXPECT_EQ(CountLogRecords(LogPath(), kLogKindUninstallCommand, L"\"" + Install() + L"Tool.exe\" uninstall", false),
            1);  // the log holds a record once
  const std::wstring system = std::wstring(system_) + L"\\";
  SetSharedCount((system + Marker(L"system")).c_str(), 0);
  SetSharedCount((Root() + L"Tarvel\\Shared\\" + Marker(L"shared")).c_str(), 0);
}

}  // namespace
