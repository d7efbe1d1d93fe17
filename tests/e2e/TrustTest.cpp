// The real setup.exe against what a user without administrator rights could have prepared before an elevated run:
// an install folder he can change, an earlier uninstall log he could have written. Each is refused and nothing of
// it is used or lost. (Wine keeps an access list only as far as a Unix mode can: "everyone" may be granted write.
// Every kind of entry is judged on its own in the unit tests.)
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "Robot.h"
#include "TestSupport.h"

namespace {

constexpr wchar_t kUninstallEntry[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellsafe";
// A folder below a file of every Windows folder: it can never be made, so a run that gets that far stops there.
constexpr wchar_t kUnusableFolder[] = L"C:\\windows\\win.ini\\Quellsafe";

bool GiveEveryone(const std::wstring& path, const wchar_t* descriptorText) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptorText, SDDL_REVISION_1, &descriptor, nullptr))
    return false;
  PACL list = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
  std::wstring name = path;
  const DWORD result = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                             nullptr, list, nullptr);
  LocalFree(descriptor);
  return result == ERROR_SUCCESS;
}

// The setup's diagnostic log of the last run, as text (it is UTF-8; the lines looked for are ASCII).
std::string DiagnosticLog() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::vector<BYTE> bytes = ReadWholeFile(std::wstring(temp) + L"Quellsafe Setup.log");
  return std::string(bytes.begin(), bytes.end());
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += static_cast<char>(c);
  return narrow;
}

std::wstring SetupCommand(const ScratchFolder& dist, const std::wstring& arguments) {
  return L"\"" + dist.Path() + L"setup.exe\" " + arguments;
}

}  // namespace

// A silent run asks nothing and shows nothing: the diagnostic log says which folder was refused, and nothing is
// put into it or run from it (a program planted there stays as it was).
TEST(InstallPlace, FolderOthersCanChangeIsRefusedInASilentRun) {
  ScratchFolder dist, place;
  ASSERT_TRUE(MakeDistribution(dist.Path(), true, false));
  const std::wstring open = place.Path() + L"Open";
  ASSERT_TRUE(CreateDirectoryW(open.c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(open + L"\\QSWipeSvc.exe", "planted", 7));
  ASSERT_TRUE(GiveEveryone(open, L"D:(A;OICI;FA;;;WD)"));
  for (const std::wstring& chosen : {open, open + L"\\Quellsafe"}) {
    SCOPED_TRACE(Narrow(chosen));
    Robot robot;
    EXPECT_EQ(RunWatched(SetupCommand(dist, L"-S -Z -P \"" + chosen + L"\""), robot), 1);  // failed, under -Z
    EXPECT_TRUE(robot.Shown().empty());
    // The search for libraries was restricted before anything else (unit test LibrarySearch shows its effect).
    EXPECT_NE(DiagnosticLog().find("Library search: the system folder only"), std::string::npos) << DiagnosticLog();
    EXPECT_NE(DiagnosticLog().find("Install folder " + Narrow(chosen) + "\\ refused: users without administrator "
                                   "rights can change " + Narrow(open) + " "),
              std::string::npos)
        << DiagnosticLog();
    EXPECT_FALSE(FileExists(open + L"\\Quellsafe"));
    EXPECT_FALSE(FileExists(open + L"\\Quellsafe.exe"));
    EXPECT_EQ(ReadWholeFile(open + L"\\QSWipeSvc.exe").size(), 7u);
  }
}

// An earlier log that others can write names a program group in the system folder. The run does not take it as its
// own: it starts a log of its own as a first installation would (and stops here at an install folder that cannot
// be made), the earlier log stays as it was and the system folder is not touched.
TEST(EarlierLog, LogOthersCanWriteIsNotContinued) {
  ScratchFolder dist, earlier;
  ASSERT_TRUE(MakeDistribution(dist.Path(), true, false));
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::wstring log = earlier.Path() + L"UnInstall.log";
  std::wstring text = L"\xFEFF";
  for (const std::wstring& line : {std::wstring(L"C 0 12/12/2025 11:00 PM"), std::wstring(L"6 0 Quellsafe 7.0"),
                                   L"0 0 " + earlier.Path(), L"7 0 " + std::wstring(system),
                                   std::wstring(L"C 0 InstallationComplete")})
    text += line + L"\r\n";
  ASSERT_TRUE(WriteWholeFile(log, text.data(), text.size() * sizeof(wchar_t)));
  ASSERT_TRUE(GiveEveryone(log, L"D:(A;;FA;;;BA)(A;;FRFW;;;WD)"));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallEntry, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring command = L"\"C:\\windows\\QSUnInstall.exe\" " + log;
  RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);

  Robot robot;
  const int code = RunWatched(SetupCommand(dist, L"-S -Z -P " + std::wstring(kUnusableFolder)), robot);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallEntry);
  EXPECT_EQ(code, 1);
  ASSERT_EQ(robot.Shown().size(), 1u);
  EXPECT_EQ(robot.Shown()[0].title, L"Error in creation directory");
  const std::string diagnostic = DiagnosticLog();
  EXPECT_NE(diagnostic.find("Earlier uninstall log " + Narrow(log) + " is not continued"), std::string::npos)
      << diagnostic;
  const std::vector<BYTE> after = ReadWholeFile(log);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(after.data()), after.size() / sizeof(wchar_t)), text);
  EXPECT_TRUE(FileExists(std::wstring(system) + L"\\kernel32.dll"));
}
