// The real setup.exe writes its start-up notes to the uninstall log of a running installation, in a folder of
// its own in the Windows folder (never in the distribution), on the NT family and through the narrow calls of the
// 95/98/Me family; a run that ends before its installation began takes the log away again.
#include <gtest/gtest.h>

#include <string>

#include "Robot.h"
#include "TestSupport.h"

namespace {

struct LogRunCase {
  const wchar_t* wineVersion;  // "" for the prefix default
  bool win9xPackage;
};

class UninstallLogRun : public testing::TestWithParam<LogRunCase> {};

TEST_P(UninstallLogRun, StartUpNotesLandInTheLog) {
  const LogRunCase& c = GetParam();
  ScratchFolder dist;
  ASSERT_TRUE(MakeDistribution(dist.Path(), !c.win9xPackage, c.win9xPackage));
  wchar_t windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring logFolder = std::wstring(windows) + L"\\QSSetupLog\\";
  DeleteFileW((logFolder + L"UnInstall.log").c_str());
  SetWineVersionFor(L"setup.exe", c.wineVersion);
  Robot robot;
  // The install folder cannot be made: the log is read while the error is shown, and is gone once the run ends.
  std::vector<BYTE> bytes;
  robot.onShown = [&](const ShownWindow&) {
    if (bytes.empty()) bytes = ReadWholeFile(logFolder + L"UnInstall.log");
  };
  const int code = RunWatched(L"\"" + dist.Path() + L"setup.exe\" -S -Z -P C:\\windows\\win.ini\\Quellsafe", robot);
  SetWineVersionFor(L"setup.exe", L"");
  EXPECT_EQ(code, 1);  // "failed", turned round by -Z
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(robot.Shown()[0].title, L"Error in creation directory");

  EXPECT_FALSE(FileExists(dist.Path() + L"UnInstall.log"));
  EXPECT_FALSE(FileExists(logFolder + L"UnInstall.log"));
  EXPECT_FALSE(FileExists(logFolder));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  // The time line first, then the two notes.
  ASSERT_EQ(text.rfind(L"C 0 ", 0), 0u) << text.c_str();
  const size_t firstEnd = text.find(L"\r\n");
  ASSERT_NE(firstEnd, std::wstring::npos);
  const std::wstring notes = L"C 1 ZeroSuccess\r\n8 0 AdmPrivRequired\r\n";
  EXPECT_EQ(text.substr(firstEnd + 2, notes.size()), notes);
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

}  // namespace
