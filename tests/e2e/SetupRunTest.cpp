// Runs the built setup.exe under Wine, watched by the robot: exit codes, messages and the usage viewer.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "Robot.h"
#include "TestSupport.h"

namespace {

// A folder below a file of every Windows folder: it can never be created.
#define UNUSABLE_FOLDER L"C:\\windows\\win.ini\\Quellsafe"

struct RunCase {
  const wchar_t* arguments;
  bool withMainProgram;
  int exitCode;
  const wchar_t* firstShown;  // "KIND|title" of the first window shown, "" for none
};

class SetupRun : public testing::TestWithParam<RunCase> {};

TEST_P(SetupRun, ExitCodeAndWhatWasShown) {
  const RunCase& c = GetParam();
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), c.withMainProgram, false));
  Robot robot;
  const int code = RunWatched(L"\"" + dist.Path() + L"setup.exe\" " + c.arguments, robot);
  EXPECT_EQ(code, c.exitCode);
  std::wstring first;
  if (!robot.Shown().empty()) first = robot.Shown()[0].kind + L"|" + robot.Shown()[0].title;
  EXPECT_EQ(first, c.firstShown);
  EXPECT_LE(robot.Shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetupRun,
    testing::Values(RunCase{L"-s", true, 0, L"NOTEPAD|Quellsafe Usage"},
                    RunCase{L"-Z -s", true, 1, L"NOTEPAD|Quellsafe Usage"},
                    RunCase{L"-P -S", true, 0, L"NOTEPAD|Invalid value"},
                    RunCase{L"-Z -I", true, 1, L"MSGBOX|Invalid value"},
                    RunCase{L"", false, 0, L"MSGBOX|Quellsafe Install Error"},
                    RunCase{L"-Z", false, 1, L"MSGBOX|Quellsafe Install Error"},
                    // Past every start-up check, the run stops at an install folder that cannot be made.
                    RunCase{L"-S -P " UNUSABLE_FOLDER, true, 0, L"MSGBOX|Error in creation directory"},
                    RunCase{L"-S -Z -P " UNUSABLE_FOLDER, true, 1, L"MSGBOX|Error in creation directory"},
                    RunCase{L"-NO \"Wipe utilities\" -S -P " UNUSABLE_FOLDER, true, 0,
                            L"MSGBOX|Error in creation directory"}),
    [](const testing::TestParamInfo<RunCase>& info) {
      // "03_Z_s_package": position, then the letters of the arguments.
      std::string name = (info.index < 10 ? "0" : "") + std::to_string(info.index) + "_";
      for (const wchar_t* p = info.param.arguments; *p && *p != L'\\' && *p != L':'; ++p)
        if ((*p >= L'A' && *p <= L'Z') || (*p >= L'a' && *p <= L'z')) name += static_cast<char>(*p);
      return name + (info.param.withMainProgram ? "_package" : "_nopackage");
    });

TEST(UsageViewer, NotepadReceivesTheExactUsageFileWhichIsThenDeleted) {
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), true, false));
  Robot robot;
  ASSERT_EQ(RunWatched(L"\"" + dist.Path() + L"setup.exe\" -s", robot), 0);
  ASSERT_EQ(robot.Shown().size(), 1u);
  const std::vector<BYTE>& bytes = robot.Shown()[0].fileBytes;
  ASSERT_GE(bytes.size(), 4u);
  ASSERT_EQ(bytes[0], 0xFF);
  ASSERT_EQ(bytes[1], 0xFE);
  ASSERT_EQ(bytes.size() % 2, 0u);
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  const std::wstring start =
      L"Usage :\r\n> SETUP [-S] [[-Switch <Switch Value>] ...]\r\n\r\n   -S -  Silent setup with default values...\r\n";
  const std::wstring end =
      L"           In both case exit code 3 means - reboot is required.\r\n\r\n"
      L"Use next switches to change default values... \r\n\r\n"
      L"  Switch        Switch value           Example Value\r\n"
      L"   -P         \"Program folder\"      \"C:\\Program Files\\Vendor\\\"\r\n"
      L"   -G         \"Group folder\"        \"Product name\"\r\n"
      L"   -L         \"Log file\"            \"\\\\Server\\Logs\\setup.log\"\r\n\r\n"
      L"Use next option to disable installation of embedded utilites... \r\n\r\n"
      L"  Switch        Switch value           Example Value\r\n"
      L"   -NO         \"Utility name\"      -NO \"Wipe utilities\"\r\n\r\n"
      L"  List of embedded utilities:\r\n"
      L"       \"Swap file encryption\"\r\n"
      L"       \"Wipe utilities\"\r\n"
      L"       \"Encrypted Archive\"\r\n"
      L"       \"Volume encryption\"\r\n";
  EXPECT_EQ(text.substr(0, start.size()), start);
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  // Every line break is CR LF.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == L'\n') EXPECT_EQ(text[i - 1], L'\r') << "at " << i;
  // The editor showed the same text.
  EXPECT_EQ(robot.Shown()[0].text + L"", text);

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  EXPECT_FALSE(FileExists(std::wstring(temp) + L"Quellsafe Usage"));
  // The folder of the setup's own that held it is gone too.
  WIN32_FIND_DATAW own;
  HANDLE search = FindFirstFileW((std::wstring(temp) + L"QSU*.tmp").c_str(), &own);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << own.cFileName;
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

TEST(SetupMessages, TooLargeValueShowsTheUsageText) {
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), true, false));
  Robot robot;
  EXPECT_EQ(RunWatched(L"\"" + dist.Path() + L"setup.exe\" -G " + std::wstring(260, L'g'), robot), 0);
  ASSERT_EQ(robot.Shown().size(), 1u);
  const ShownWindow& box = robot.Shown()[0];
  EXPECT_EQ(box.title, L"Too large value");
  EXPECT_EQ(box.text.rfind(L"Usage :\n> SETUP", 0), 0u);
}

TEST(SetupWindow, MainWindowCarriesTheSetupTitle) {
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), false, false));
  Robot robot;
  // While the package message is up, the taskbar window exists with its class and title.
  HWND found = nullptr;
  robot.onShown = [&found](const ShownWindow&) { found = FindWindowW(L"QSSetupWndClass", L"Quellsafe Setup"); };
  EXPECT_EQ(RunWatched(L"\"" + dist.Path() + L"setup.exe\"", robot), 0);
  EXPECT_NE(found, nullptr);
}

// The full paths of the modules a process has loaded, in lower case.
std::vector<std::wstring> LoadedModules(DWORD processId) {
  std::vector<std::wstring> paths;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return paths;
  MODULEENTRY32W module{};
  module.dwSize = sizeof module;
  for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module)) {
    std::wstring path = module.szExePath;
    std::transform(path.begin(), path.end(), path.begin(), [](wchar_t c) { return std::towlower(c); });
    paths.push_back(path);
  }
  CloseHandle(snapshot);
  return paths;
}

bool HasModule(const std::vector<std::wstring>& paths, const std::wstring& fileName) {
  return std::any_of(paths.begin(), paths.end(), [&](const std::wstring& path) {
    return path.size() > fileName.size() && path.compare(path.size() - fileName.size(), fileName.size(), fileName) == 0 &&
           path[path.size() - fileName.size() - 1] == L'\\';
  });
}

// The first page comes up before the shell and common-dialog libraries are bound (they are bound at their first
// call), with the common controls of version 6 that the setup's manifest asks for: those are the side-by-side
// assembly's, not the system folder's.
TEST(SetupStart, TheFirstPageNeedsNoShellLibrariesAndHasCommonControls6) {
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), true, false));
  // The translation library, which the setup loads at its start, as the full distribution has it.
  ASSERT_TRUE(CopyFileW((BuiltDistribution() + L"Program Files\\langfile2.dll").c_str(),
                        (dist.Path() + L"Program Files\\langfile2.dll").c_str(), FALSE));
  Robot robot;
  std::vector<std::wstring> modules;
  robot.onShown = [&modules](const ShownWindow& shown) {
    if (shown.kind != L"DIALOG" || !modules.empty()) return;
    DWORD processId = 0;
    GetWindowThreadProcessId(FindWindowW(L"QSSetupWndClass", nullptr), &processId);
    modules = LoadedModules(processId);
  };
  robot.Then(Step::Dialog(1200).Press(IDCANCEL));
  robot.Then(Step::MessageBox(L"Quellsafe Setup", L"abort").Press(IDYES));
  EXPECT_EQ(RunWatched(L"\"" + dist.Path() + L"setup.exe\"", robot), 4);
  ASSERT_TRUE(HasModule(modules, L"setup.exe"));
  ASSERT_TRUE(HasModule(modules, L"langfile2.dll"));
  EXPECT_FALSE(HasModule(modules, L"shell32.dll"));
  EXPECT_FALSE(HasModule(modules, L"comdlg32.dll"));
  // One library of common controls, the assembly's (the setup's own binding of "comctl32.dll" found it).
  std::vector<std::wstring> commonControls;
  for (const std::wstring& path : modules)
    if (HasModule({path}, L"comctl32.dll")) commonControls.push_back(path);
  ASSERT_EQ(commonControls.size(), 1u) << testing::PrintToString(commonControls);
  EXPECT_NE(commonControls[0].find(L"\\winsxs\\"), std::wstring::npos) << commonControls[0];
  EXPECT_NE(commonControls[0].find(L"common-controls"), std::wstring::npos) << commonControls[0];
}

}  // namespace
