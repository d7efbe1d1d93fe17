// The uninstaller's pure parts: its command line, the order of undoing, the path and key guards and the list
// edits of "AppInit_DLLs" and "UpperFilters".
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "LogRecords.h"
#include "LogTrust.h"
#include "PathGuard.h"
#include "RegistryScope.h"
#include "UndoRegistry.h"
#include "UninstallCommandLine.h"
#include "engine/PendingDeletion.h"

namespace {

struct CommandLineCase {
  const wchar_t* arguments;
  bool accepted;
  const wchar_t* logPath;
  bool silent;
  bool zeroSuccess;
  bool rollback = false;
};

TEST(UninstallCommandLine, Table) {
  const CommandLineCase cases[] = {
      // The installed-programs entry writes the log path bare, blanks and all.
      {L" C:\\Program Files\\Tarvel\\Quellsafe\\UnInstall.log", true, L"C:\\Program Files\\Tarvel\\Quellsafe\\UnInstall.log",
       false, false},
      {L" C:\\Program Files\\Q\\UnInstall.log -S", true, L"C:\\Program Files\\Q\\UnInstall.log", true, false},
      {L" C:\\Q\\UnInstall.log -s /Z  ", true, L"C:\\Q\\UnInstall.log", true, true},
      {L" \"C:\\Program Files\\Q\\UnInstall.log\" -Z", true, L"C:\\Program Files\\Q\\UnInstall.log", false, true},
      {L" C:\\Q\\UnInstall.log -X -S", true, L"C:\\Q\\UnInstall.log", true, false},  // unknown letters are ignored
      // The setup's rollback, which alone passes -R.
      {L" C:\\Windows\\QSSetupLog\\UnInstall.log -R -S", true, L"C:\\Windows\\QSSetupLog\\UnInstall.log", true, false,
       true},
      // A token longer than one letter is part of the path, not a switch.
      {L" C:\\Q -Silent\\UnInstall.log", true, L"C:\\Q -Silent\\UnInstall.log", false, false},
      {L"", false, L"", false, false},
      {L"   -S", false, L"", true, false},
      {L" \"C:\\Q\\UnInstall.log", false, L"", false, false},          // quote not closed
      {L" \"C:\\Q\\UnInstall.log\" junk", false, L"", false, false},  // text after the closing quote
  };
  for (const CommandLineCase& c : cases) {
    UninstallOptions options;
    EXPECT_EQ(ParseUninstallCommandLine(c.arguments, &options), c.accepted) << c.arguments;
    if (!c.accepted) continue;
    EXPECT_STREQ(options.logPath, c.logPath) << c.arguments;
    EXPECT_EQ(options.silent, c.silent) << c.arguments;
    EXPECT_EQ(options.zeroSuccess, c.zeroSuccess) << c.arguments;
    EXPECT_EQ(options.rollback, c.rollback) << c.arguments;
  }
  // A path that does not fit is refused, not cut.
  UninstallOptions options;
  const std::wstring tooLong = L"C:\\" + std::wstring(MAX_PATH, L'a');
  EXPECT_FALSE(ParseUninstallCommandLine(tooLong.c_str(), &options));
}

TEST(UndoOrder, FirstCommandsFirstThenNewestFirst) {
  // Kinds in file order; 0x80000018 is a kind 24 of the 64-bit side, 0x80000012 a kind 18.
  const DWORD kinds[] = {0, 0x80000018, 1, 0x80000012, 11, 24};
  std::vector<LogRecord> records(std::size(kinds));
  for (size_t i = 0; i < records.size(); ++i) records[i].kind = kinds[i];
  EXPECT_EQ(UndoOrder(records), (std::vector<size_t>{5, 1, 4, 3, 2, 0}));
  EXPECT_TRUE(UndoOrder({}).empty());
}

struct PathCase {
  const wchar_t* text;
  const wchar_t* normalized;  // nullptr: refused
};

TEST(PathGuard, LoggedPathsMustBePlainAndFullyQualified) {
  const PathCase cases[] = {
      {L"C:\\Program Files\\Tarvel\\Quellsafe\\", L"C:\\Program Files\\Tarvel\\Quellsafe"},
      {L"c:/Tarvel/Quellsafe", L"c:\\Tarvel\\Quellsafe"},
      {L"\\\\server\\share\\Quellsafe", L"\\\\server\\share\\Quellsafe"},
      {L"C:\\", nullptr},
      {L"C:", nullptr},
      {L"Quellsafe", nullptr},
      {L"\\Quellsafe", nullptr},
      {L"C:Quellsafe", nullptr},
      {L"C:\\Tarvel\\..\\Windows", nullptr},
      {L"C:\\Tarvel\\.\\Quellsafe", nullptr},
      {L"C:\\Tarvel\\\\Quellsafe", nullptr},
      {L"C:\\Tarvel\\*", nullptr},
      {L"C:\\Tarvel\\file.txt:stream", nullptr},
      {L"\\\\?\\C:\\Tarvel", nullptr},
      {L"\\\\.\\PhysicalDrive0", nullptr},
      {L"", nullptr},
  };
  for (const PathCase& c : cases) {
    wchar_t out[MAX_PATH];
    EXPECT_EQ(NormalizeLoggedPath(c.text, out), c.normalized != nullptr) << c.text;
    if (c.normalized) EXPECT_STREQ(out, c.normalized) << c.text;
  }
  wchar_t out[MAX_PATH];
  EXPECT_FALSE(NormalizeLoggedPath(nullptr, out));
}

TEST(PathGuard, SystemFoldersAndWhatHoldsThemAreProtected) {
  ASSERT_TRUE(PreparePathGuard(nullptr));
  wchar_t windows[MAX_PATH];
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  wchar_t programFiles[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH), 0u);
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring scratch = std::wstring(temp) + L"qs-guard";
  const std::wstring drive = std::wstring(windows).substr(0, 2);
  struct {
    std::wstring folder;
    bool protectedFolder;
  } cases[] = {
      {windows, true},
      {system, true},
      {programFiles, true},
      {drive, true},
      {std::wstring(windows).substr(0, 2) + L"\\users", true},  // holds the profiles
      {std::wstring(programFiles) + L"\\Tarvel", false},
      {std::wstring(programFiles) + L"\\Tarvel\\Quellsafe", false},
      {scratch, false},
      {L"\\\\server\\share", true},
      {L"\\\\server\\share\\Quellsafe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsProtectedFolder(c.folder.c_str()), c.protectedFolder) << c.folder;
  // The short name of a protected folder is the same folder.
  wchar_t shortName[MAX_PATH];
  if (GetShortPathNameW(programFiles, shortName, MAX_PATH) > 0) EXPECT_TRUE(IsProtectedFolder(shortName)) << shortName;
}

TEST(PathGuard, TreesAndProgramsOnlyWhereTheInstallationPutsThem) {
  wchar_t windows[MAX_PATH], system[MAX_PATH], programFiles[MAX_PATH], programs[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH), 0u);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, programs), S_OK);
  const std::wstring maker = std::wstring(programFiles) + L"\\Tarvel";
  const std::wstring install = maker + L"\\Quellsafe";
  const std::wstring elsewhere = std::wstring(windows).substr(0, 2) + L"\\Elsewhere\\Quellsafe";
  ASSERT_TRUE(PreparePathGuard((install + L"\\").c_str()));
  struct {
    std::wstring folder;
    bool tree;
    bool emptyFolder;
  } folders[] = {
      {install, true, true},
      {install + L"\\Help\\de", true, true},
      {maker + L"\\Shared", true, true},
      {maker + L"\\Shared64", true, true},
      {maker, false, true},  // holds the install folder: removed only when empty
      {maker + L"\\Other", false, false},
      {std::wstring(programs) + L"\\Quellsafe", true, true},
      {programs, false, false},
      {elsewhere, false, false},
      {L"\\\\localhost\\C$\\Windows", false, false},
      {L"\\\\server\\share\\Tarvel\\Quellsafe", false, false},
  };
  for (const auto& c : folders) {
    EXPECT_EQ(MayRemoveTree(c.folder.c_str()), c.tree) << c.folder;
    EXPECT_EQ(MayRemoveEmptyFolder(c.folder.c_str()), c.emptyFolder) << c.folder;
  }
  struct {
    std::wstring program;
    bool run;
  } programsRun[] = {
      {install + L"\\QSWipeTM.exe", true},
      {install + L"\\QS_VE\\qsveserv.exe", true},
      {std::wstring(windows) + L"\\insqsbus.exe", true},
      {std::wstring(system) + L"\\insqsbus.exe", true},
      {std::wstring(windows) + L"\\Temp\\insqsbus.exe", false},  // open to every user
      {maker + L"\\insqsbus.exe", false},
      {elsewhere + L"\\QSWipeTM.exe", false},
      {L"\\\\server\\share\\QSWipeTM.exe", false},
  };
  for (const auto& c : programsRun) EXPECT_EQ(MayRunProgramAt(c.program.c_str()), c.run) << c.program;
}

TEST(PathGuard, FolderReachedThroughALinkIsJudgedWhereItLeads) {
  ASSERT_TRUE(PreparePathGuard(nullptr));
  wchar_t windows[MAX_PATH];
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  wchar_t link[MAX_PATH];
  wsprintfW(link, L"%sqs-guard-link-%lu", temp, GetCurrentProcessId());
  if (!CreateSymbolicLinkW(link, windows, SYMBOLIC_LINK_FLAG_DIRECTORY))
    GTEST_SKIP() << "no directory links here: " << GetLastError();
  // Wine 8 makes the link but cannot follow it.
  if (GetFileAttributesW(link) == INVALID_FILE_ATTRIBUTES) {
    RemoveDirectoryW(link);
    GTEST_SKIP() << "directory links do not resolve here";
  }
  wchar_t system[MAX_PATH];
  wsprintfW(system, L"%s\\system32", link);
  EXPECT_TRUE(IsProtectedFolder(link));
  EXPECT_TRUE(IsProtectedFolder(system));
  RemoveDirectoryW(link);
}

TEST(UndoRegistryLists, AppInitEntryLeavesWithOneBlank) {
  struct {
    const wchar_t* before;
    const wchar_t* after;
    bool changed;
  } cases[] = {
      {L"zavud.dll ", L"", true},  // what an empty list became
      {L"other.dll zavud.dll", L"other.dll", true},
      {L"other.dll zavud.dll ", L"other.dll ", true},
      {L"ZAVUD.DLL other.dll", L"other.dll", true},
      {L"a.dll,zavud.dll,b.dll", L"a.dll,b.dll", true},
      {L"notzavud.dll zavud.dll.bak", L"notzavud.dll zavud.dll.bak", false},
      {L"", L"", false},
  };
  for (const auto& c : cases) {
    wchar_t list[64];
    lstrcpyW(list, c.before);
    EXPECT_EQ(RemoveListedName(list, L"zavud.dll"), c.changed) << c.before;
    EXPECT_STREQ(list, c.after) << c.before;
  }
}

TEST(UndoRegistryLists, FilterEntryLeavesTheMultiString) {
  struct {
    std::wstring before;  // with its NULs
    std::wstring after;
    bool changed;
  } cases[] = {
      {std::wstring(L"kbdclass\0mhk\0\0", 14), std::wstring(L"kbdclass\0\0", 10), true},
      {std::wstring(L"MHK\0kbdclass\0\0", 14), std::wstring(L"kbdclass\0\0", 10), true},
      {std::wstring(L"mhk\0\0", 5), std::wstring(L"\0", 1), true},
      {std::wstring(L"kbdclass\0mhkx\0\0", 15), std::wstring(L"kbdclass\0mhkx\0\0", 15), false},
      // Stored without its closing NULs: read only as far as it goes.
      {std::wstring(L"kbdclass\0mhk", 12), std::wstring(L"kbdclass\0\0", 10), true},
  };
  for (const auto& c : cases) {
    std::vector<wchar_t> buffer(c.before.begin(), c.before.end());
    buffer.resize(buffer.size() + 2, L'\0');
    DWORD bytes = static_cast<DWORD>(c.before.size() * sizeof(wchar_t));
    EXPECT_EQ(RemoveMultiStringEntry(buffer.data(), &bytes, L"mhk"), c.changed);
    if (c.changed) EXPECT_EQ(std::wstring(buffer.data(), bytes / sizeof(wchar_t)), c.after);
  }
}

// A setup that puts the uninstaller in place again takes back its pending deletion, and only that.
TEST(PendingDeletion, SetupTakesBackTheDeletionOfWhatItInstalls) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  wchar_t uninstaller[MAX_PATH], other[MAX_PATH], renamed[MAX_PATH];
  wsprintfW(uninstaller, L"%sqs-pending-%lu.exe", temp, GetCurrentProcessId());
  wsprintfW(other, L"%sqs-pending-other-%lu.dll", temp, GetCurrentProcessId());
  wsprintfW(renamed, L"%sqs-pending-renamed-%lu.dll", temp, GetCurrentProcessId());
  for (const wchar_t* file : {uninstaller, other}) {
    HANDLE made = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
  }
  ASSERT_TRUE(MoveFileExW(uninstaller, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(other, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(other, renamed, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(uninstaller, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));

  EXPECT_TRUE(CancelPendingDeletion(uninstaller));
  std::vector<wchar_t> list(32768);
  DWORD bytes = static_cast<DWORD>(list.size() * sizeof(wchar_t));
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                         L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, list.data(), &bytes),
            ERROR_SUCCESS);
  std::wstring pending(list.data(), bytes / sizeof(wchar_t));
  for (wchar_t& c : pending)
    if (c == L'\0') c = L'|';
  EXPECT_EQ(pending.find(uninstaller), std::wstring::npos) << pending;
  // The other file's deletion and its rename stay, in their order.
  const size_t deletion = pending.find(std::wstring(other) + L"||");
  const size_t renameTarget = pending.find(renamed);
  EXPECT_NE(deletion, std::wstring::npos) << pending;
  EXPECT_NE(renameTarget, std::wstring::npos) << pending;
  EXPECT_LT(deletion, renameTarget) << pending;
  DeleteFileW(uninstaller);
  DeleteFileW(other);
}

// Owners and access lists of a log, as the uninstaller judges them before it reads a record.
TEST(LogTrust, OnlyAdministratorsOwnAndChangeTheLog) {
  struct {
    const wchar_t* descriptor;
    bool protectedLog;
  } cases[] = {
      {L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;BU)", true},  // as the setup writes it
      {L"O:SYD:(A;;FA;;;SY)(A;;0x1200a9;;;WD)", true},         // everyone only reads
      {L"O:BAD:(A;;FA;;;BA)(A;;FA;;;WD)", false},              // everyone
      {L"O:BAD:(A;;FA;;;BA)(A;;FRFW;;;BU)", false},            // users
      {L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;AU)", false},             // authenticated users may append
      {L"O:BAD:(A;;FA;;;BA)(A;;WD;;;IU)", false},              // interactive users may change the list
      {L"O:BAD:(A;;FA;;;BA)(A;;WO;;;BG)", false},              // guests may take it over
      {L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;BU)", true},         // passed on only, not the log's own
      {L"O:BAD:(A;;FA;;;BA)(D;;FA;;;WD)", true},               // a denial gives nothing
      {L"O:BUD:(A;;FA;;;BA)", false},                          // owned by the users group
      {L"O:WDD:(A;;FA;;;BA)", false},
      {L"O:BA", false},                                        // no access list: every right for everyone
  };
  for (const auto& c : cases) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.descriptor, SDDL_REVISION_1, &descriptor,
                                                                     nullptr))
        << c.descriptor;
    PSID owner = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    PACL access = nullptr;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    GetSecurityDescriptorDacl(descriptor, &present, &access, &defaulted);
    EXPECT_EQ(IsProtectedSecurity(owner, present ? access : nullptr), c.protectedLog) << c.descriptor;
    LocalFree(descriptor);
  }
}

TEST(RegistryScope, OnlyThePlacesTheSetupWritesAreDeleted) {
  struct {
    HKEY root;
    const wchar_t* key;
    const wchar_t* value;  // nullptr: the key tree itself
    bool deleted;
  } cases[] = {
      // The product's own places.
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel", nullptr, true},
      {HKEY_CURRENT_USER, L"Software\\Tarvel\\QSWipe\\", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellsafe", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Quellsafe.exe", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\qsfnt", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify\\QSWipe", nullptr, true},
      {HKEY_CLASSES_ROOT, L".tqc", nullptr, true},
      {HKEY_CLASSES_ROOT, L"CLSID\\{5e1f0c3a-9b27-4d6e-8a41-2c7d93b0f615}", nullptr, true},
      {HKEY_CLASSES_ROOT, L"*\\shellex\\ContextMenuHandlers\\QSShellMenu", nullptr, true},
      {HKEY_CLASSES_ROOT, L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\Shell\\YQSWipe", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Applications\\Quellsafe.exe", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Classes\\.qsa", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"QSWipeTM Startup", true},
      // Whole subtrees of the system, in every spelling.
      {HKEY_LOCAL_MACHINE, L"SOFTWARE", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Microsoft", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\ControlSet001", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\ControlSet001\\Control\\Lsa", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"system\\currentcontrolset\\services", nullptr, false},
      {HKEY_CLASSES_ROOT, L"exefile", nullptr, false},
      {HKEY_CLASSES_ROOT, L".exe", nullptr, false},
      {HKEY_CLASSES_ROOT, L"CLSID", nullptr, false},
      {HKEY_CLASSES_ROOT, L"CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}", nullptr, false},
      {HKEY_CURRENT_USER, L"Software\\Classes\\txtfile", nullptr, false},
      {HKEY_USERS, L".DEFAULT", nullptr, false},
      {HKEY_USERS, L".DEFAULT\\Software\\Microsoft", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", L"Userinit", false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\OtherMaker\\Product", nullptr, false},
      // Paths that are not plain.
      {HKEY_LOCAL_MACHINE, L"", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"\\SOFTWARE\\Tarvel", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\\\Tarvel", nullptr, false},
  };
  for (const auto& c : cases) {
    const bool deleted =
        c.value ? MayDeleteRegistryValue(c.root, c.key, c.value) : MayDeleteRegistryKey(c.root, c.key);
    EXPECT_EQ(deleted, c.deleted) << c.key << (c.value ? L" value " : L"") << (c.value ? c.value : L"");
  }
}

}  // namespace
