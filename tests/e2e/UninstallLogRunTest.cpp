// The real setup.exe writes its start-up notes to the uninstall log of a running installation, in a folder of
// its own in the Windows folder (never in the distribution), on the NT family and through the narrow calls of the
// 95/98/Me family; a run that ends before its installation began takes the log away again.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "Robot.h"
#include "TestSupport.h"

namespace {

struct LogRunCase {
  const wchar_t* wineVersion;  // "" for the prefix default
  bool win9xPackage;
};

class UninstallLogRun : public testing::TestWithParam<LogRunCase> {};

// The one log in the folder, by name; "" when there is none.
std::wstring RunningLogName(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"UnInstall*.log").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return L"";
  FindClose(find);
  return data.cFileName;
}

TEST_P(UninstallLogRun, StartUpNotesLandInTheLog) {
  const LogRunCase& c = GetParam();
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), !c.win9xPackage, c.win9xPackage));
  wchar_t windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring logFolder = std::wstring(windows) + L"\\QSSetupLog\\";
  SetWineVersionFor(L"setup.exe", c.wineVersion);
  Robot robot;
  // The install folder cannot be made: the log is read while the error is shown, and is gone once the run ends.
  std::vector<BYTE> bytes;
  std::wstring logName;
  robot.onShown = [&](const ShownWindow&) {
    if (bytes.empty()) logName = RunningLogName(logFolder);
    if (bytes.empty() && !logName.empty()) bytes = ReadWholeFile(logFolder + logName);
  };
  const int code = RunWatched(L"\"" + dist.Path() + L"setup.exe\" -S -Z -P C:\\windows\\win.ini\\Quellsafe", robot);
  SetWineVersionFor(L"setup.exe", L"");
  EXPECT_EQ(code, 1);  // "failed", turned round by -Z
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(robot.Shown()[0].title, L"Error in creation directory");

  EXPECT_FALSE(FileExists(dist.Path() + L"UnInstall.log"));
  // A name of the run's own.
  EXPECT_EQ(logName.rfind(L"UnInstall-", 0), 0u) << logName.c_str();
  EXPECT_FALSE(FileExists(logFolder + logName));
  EXPECT_FALSE(FileExists(logFolder));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  // The time line first, then the two notes. Each new minute of the run may add a time line of its own
  // between the notes, so those are left out of the comparison.
  ASSERT_EQ(text.rfind(L"C 0 ", 0), 0u) << text.c_str();
  std::wstring notes;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(L"\r\n", start);
    end = end == std::wstring::npos ? text.size() : end + 2;
    if (text.compare(start, 4, L"C 0 ") != 0) notes += text.substr(start, end - start);
    start = end;
  }
  EXPECT_EQ(notes.substr(0, 38), L"C 1 ZeroSuccess\r\n8 0 AdmPrivRequired\r\n") << text.c_str();
  // No temporary file of the rewrite is left behind.
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((logFolder + L"*.tmp").c_str(), &data);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

INSTANTIATE_TEST_SUITE_P(Platforms, UninstallLogRun,
                         testing::Values(LogRunCase{L"", false}, LogRunCase{L"win98", true}),
                         [](const testing::TestParamInfo<LogRunCase>& info) {
                           return info.param.win9xPackage ? std::string("win98") : std::string("default");
                         });

// A log left in the folder by a run that was killed is not continued: the new run writes a log of its own, the
// leftover stays as it was and the diagnostic log names it.
TEST(RunningLog, LeftoverOfAnotherRunIsNotMixedIn) {
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), true, false));
  wchar_t windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring logFolder = std::wstring(windows) + L"\\QSSetupLog\\";
  CreateDirectoryW(logFolder.c_str(), nullptr);
  const std::wstring leftover = logFolder + L"UnInstall.log";
  const char kLeftover[] = "\xFF\xFE" "C\0 \0" "0\0 \0" "x\0\r\0\n\0";
  ASSERT_TRUE(WriteWholeFile(leftover, kLeftover, sizeof kLeftover - 1));
  Robot robot;
  std::wstring logName;
  robot.onShown = [&](const ShownWindow&) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((logFolder + L"UnInstall-*.log").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      logName = data.cFileName;
      FindClose(find);
    }
  };
  EXPECT_EQ(RunWatched(L"\"" + dist.Path() + L"setup.exe\" -S -Z -P C:\\windows\\win.ini\\Quellsafe", robot), 1);
  EXPECT_FALSE(logName.empty());
  EXPECT_EQ(ReadWholeFile(leftover), std::vector<BYTE>(kLeftover, kLeftover + sizeof kLeftover - 1));
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::vector<BYTE> diagnostic = ReadWholeFile(std::wstring(temp) + L"Quellsafe Setup.log");
  const std::string text(diagnostic.begin(), diagnostic.end());
  EXPECT_NE(text.find("\\QSSetupLog\\UnInstall.log of another run is left as it is"), std::string::npos) << text;
  DeleteFileW(leftover.c_str());
  RemoveDirectoryW(logFolder.c_str());
}

// A log folder made before the run that others can change is not used: the run ends before it writes a record.
TEST(RunningLog, FolderOthersCanChangeIsNotUsed) {
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), true, false));
  wchar_t windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  std::wstring logFolder = std::wstring(windows) + L"\\QSSetupLog";
  ASSERT_TRUE(CreateDirectoryW(logFolder.c_str(), nullptr));
  PSECURITY_DESCRIPTOR open = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open,
                                                                   nullptr));
  PACL list = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  GetSecurityDescriptorDacl(open, &present, &list, &defaulted);
  const DWORD set = SetNamedSecurityInfoW(logFolder.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, list, nullptr);
  LocalFree(open);
  ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
  for (const wchar_t* switches : {L"-S -Z", L"-Z"}) {
    Robot robot;
    robot.AnswerWith(L"", IDOK);
    EXPECT_EQ(RunWatched(L"\"" + dist.Path() + L"setup.exe\" " + switches + L" -P C:\\windows\\win.ini\\Quellsafe",
                         robot),
              1);
    if (switches[1] == L'S') {
      EXPECT_TRUE(robot.Shown().empty());
    } else {
      ASSERT_EQ(robot.Shown().size(), 1u);
      EXPECT_EQ(robot.Shown()[0].text.rfind(L"Setup cannot keep its uninstall log in the folder\n'" + logFolder, 0),
                0u)
          << robot.Shown()[0].text.c_str();
    }
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((logFolder + L"\\*.log").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
  }
  RemoveDirectoryW(logFolder.c_str());
}

}  // namespace
