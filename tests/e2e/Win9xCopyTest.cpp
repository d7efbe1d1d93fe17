#include <gtest/gtest.h>

#include <string>

#include "Robot.h"
#include "TestSupport.h"

namespace {

void WriteText(const std::wstring& path, const char* text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text, lstrlenA(text), &written, nullptr);
  CloseHandle(file);
}

std::string ReadText(const std::wstring& path) {
  const std::vector<BYTE> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The copy plan of 95/98/Me, run by a probe that Wine tells it runs on Windows 98.
TEST(Win9xCopy, DriversOf95AndReplacementThroughWininit) {
  ScratchFolder scratch;
  const std::wstring dist = scratch.Path() + L"dist\\";
  const std::wstring install = scratch.Path() + L"install\\";
  for (const wchar_t* folder : {L"", L"SYSTEM\\", L"Drivers95\\", L"Drivers2000\\", L"Program Files\\",
                                L"Shared\\", L"Shared\\i386\\", L"Shared\\amd64\\",
                                L"SystemXP_amd64\\", L"Program files XP_amd64\\"}) {
    CreateDirectoryW((dist + folder).c_str(), nullptr);
  }
  CreateDirectoryW(install.c_str(), nullptr);
  wchar_t token[32];
  wsprintfW(token, L"qs9x%lu", GetCurrentProcessId());
  const std::wstring marker = std::wstring(token) + L".vxd";
  WriteText(dist + L"Drivers95\\" + marker, "vxd");
  WriteText(dist + L"Drivers2000\\" + marker + L".nt", "sys");
  WriteText(dist + L"Program Files\\busy.dll", "new");
  // Both families' main programs: the 95 family's is installed under the main program's name.
  WriteText(dist + L"Program Files\\Quellsafe.exe", "for NT");
  WriteText(dist + L"Program Files\\QS8_W95.exe", "for 95");
  // One that nothing holds is replaced through the closest safe sequence 95/98/Me have.
  WriteText(dist + L"Program Files\\plain.dll", "newer bytes");
  WriteText(install + L"plain.dll", "old");
  // A program holds the installed copy open without letting it be moved.
  WriteText(install + L"busy.dll", "old");
  HANDLE holder = CreateFileW((install + L"busy.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring wininit = std::wstring(windows) + L"\\WININIT.INI";
  DeleteFileW(wininit.c_str());

  SetWineVersionFor(L"engine_probe.exe", L"win98");
  const std::wstring report = scratch.Path() + L"report.txt";
  Robot robot;
  const int code = RunWatched(L"\"" + BesideThisProgram(L"engine_probe.exe") + L"\" copyall \"" + dist.substr(0, dist.size() - 1) +
                                  L"\" \"" + install.substr(0, install.size() - 1) + L"\" \"" + report + L"\"",
                              robot);
  SetWineVersionFor(L"engine_probe.exe", L"");
  CloseHandle(holder);
  ASSERT_EQ(code, 0);
  const std::string text = ReadText(report);
  std::wstring shown;
  for (const ShownWindow& window : robot.Shown()) shown += window.Describe() + L"\n";
  EXPECT_TRUE(robot.Shown().empty()) << std::string(shown.begin(), shown.end());
  EXPECT_EQ(ReportValue(text, "result"), "1") << text;
  EXPECT_EQ(ReportValue(text, "rebootRequired"), "1") << text;

  // Drivers of 95/98/Me go straight into the system folder; the NT drivers stay behind.
  const std::string system = ReportValue(text, "system");
  const std::wstring systemFolder(system.begin(), system.end());
  EXPECT_TRUE(FileExists(systemFolder + L"\\" + marker)) << text;
  EXPECT_FALSE(FileExists(systemFolder + L"\\drivers\\" + marker + L".nt"));
  DeleteFileW((systemFolder + L"\\" + marker).c_str());

  EXPECT_EQ(ReadText(install + L"plain.dll"), "newer bytes");
  EXPECT_FALSE(FileExists(install + L"plain.dll.qsold"));
  EXPECT_FALSE(FileExists(install + L"plain.dll.qsnew"));

  // The file in use is replaced when Windows next starts, through WININIT.INI.
  EXPECT_EQ(ReadText(install + L"busy.dll"), "old");
  const std::string ini = ReadText(wininit);
  EXPECT_NE(ini.find("[Rename]"), std::string::npos) << ini;
  wchar_t shortBusy[MAX_PATH] = {};
  GetShortPathNameW((install + L"busy.dll").c_str(), shortBusy, MAX_PATH);
  const std::wstring wideShort = shortBusy;
  EXPECT_NE(ini.find(std::string(wideShort.begin(), wideShort.end()) + "="), std::string::npos) << ini;
  EXPECT_NE(ini.find("QSS"), std::string::npos) << ini;
  DeleteFileW(wininit.c_str());

  EXPECT_EQ(ReadText(install + L"Quellsafe.exe"), "for 95");
  EXPECT_FALSE(FileExists(install + L"QS8_W95.exe"));
  EXPECT_EQ(ReadText(dist + L"Program Files\\Quellsafe.exe"), "for NT");
  EXPECT_EQ(ReadText(dist + L"Program Files\\QS8_W95.exe"), "for 95");
}

// A replacement at the restart that cannot be written into WININIT.INI (here a folder of that name) fails, and the
// file staged for it goes again.
TEST(Win9xCopy, ReplacementThatCannotBeScheduledFailsAndLeavesNothing) {
  ScratchFolder scratch;
  const std::wstring source = scratch.Path() + L"new.dll";
  const std::wstring target = scratch.Path() + L"target\\";
  CreateDirectoryW(target.c_str(), nullptr);
  WriteText(source, "new");
  WriteText(target + L"busy.dll", "old");
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring wininit = std::wstring(windows) + L"\\WININIT.INI";
  DeleteFileW(wininit.c_str());
  ASSERT_TRUE(CreateDirectoryW(wininit.c_str(), nullptr));

  SetWineVersionFor(L"engine_probe.exe", L"win98");
  const std::wstring report = scratch.Path() + L"report.txt";
  Robot robot;
  const int code = RunWatched(L"\"" + BesideThisProgram(L"engine_probe.exe") + L"\" copyatreboot \"" + source +
                                  L"\" \"" + target + L"busy.dll\" \"" + report + L"\"",
                              robot);
  SetWineVersionFor(L"engine_probe.exe", L"");
  RemoveDirectoryW(wininit.c_str());
  ASSERT_EQ(code, 0);
  EXPECT_EQ(ReportValue(ReadText(report), "copyatreboot"), "0");
  EXPECT_EQ(ReadText(target + L"busy.dll"), "old");
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((target + L"QSS*").c_str(), &entry);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "left: " << std::string(entry.cFileName, entry.cFileName + lstrlenW(entry.cFileName));
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

}  // namespace
