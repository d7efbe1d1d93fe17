// The uninstaller's pure parts: its command line, the order of undoing, the path and key guards and the list
// edits of "AppInit_DLLs" and "UpperFilters".
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "log/records/LinkFreePath.h"
#include "EngineFixture.h"
#include "TestSupport.h"
#include "log/records/LogRecords.h"
#include "platform/LogTrust.h"
#include "log/records/PathGuard.h"
#include "log/records/RegistryScope.h"
#include "log/records/RegistryRecords.h"
#include "UninstallCommandLine.h"
#include "log/PendingDeletion.h"

namespace {

struct CommandLineCase {
  const wchar_t* arguments;
  bool accepted;
  const wchar_t* logPath;
  bool silent;
  bool zeroSuccess;
  bool rollback = false;
  const wchar_t* diagnosticLogPath = L"";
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
      // A rollback of a setup whose diagnostic log was moved by -L goes on in that file.
      {L" -L \"\\\\srv\\logs\\pc 1.log\" C:\\Windows\\QSSetupLog\\UnInstall.log -R -S", true,
       L"C:\\Windows\\QSSetupLog\\UnInstall.log", true, false, true, L"\\\\srv\\logs\\pc 1.log"},
      {L" -L \"C:\\d.log\" \"C:\\Q\\UnInstall.log\"", true, L"C:\\Q\\UnInstall.log", false, false, false, L"C:\\d.log"},
      {L" -L C:\\d.log C:\\Q\\UnInstall.log", false, L"", false, false},  // the file must be quoted
      {L" -L \"C:\\d.log C:\\Q\\UnInstall.log", false, L"", false, false},  // quote not closed
      {L" -L \"C:\\d.log\"", false, L"", false, false},                    // no log after it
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
    EXPECT_STREQ(options.diagnosticLogPath, c.diagnosticLogPath) << c.arguments;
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
      {L"C:\\Tarvel\\file.txt::$DATA", nullptr},
      // Names the system reads as another name or as a device.
      {L"C:\\Windows\\System32\\drivers\\disk.sys.", nullptr},
      {L"C:\\Tarvel\\Quellsafe \\x.dll", nullptr},
      {L"C:\\Tarvel\\CON", nullptr},
      {L"C:\\Tarvel\\nul.txt", nullptr},
      {L"C:\\Tarvel\\com1.log", nullptr},
      {L"C:\\Tarvel\\Console.txt", L"C:\\Tarvel\\Console.txt"},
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

// Files of kinds 1 and 2 only at or below the install and shared folders, and in the system's folders only under
// the product's names; shortcuts only below a Programs or Startup folder.
TEST(PathGuard, FilesOnlyWhereAndAsTheInstallationPutsThem) {
  wchar_t windows[MAX_PATH], system[MAX_PATH], programFiles[MAX_PATH], programs[MAX_PATH], startup[MAX_PATH],
      documents[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH), 0u);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, programs), S_OK);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr, 0, startup), S_OK);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents), S_OK);
  const std::wstring maker = std::wstring(programFiles) + L"\\Tarvel";
  const std::wstring install = maker + L"\\Quellsafe";
  const std::wstring drivers = std::wstring(system) + L"\\drivers";
  ASSERT_TRUE(PreparePathGuard((install + L"\\").c_str()));
  struct {
    DWORD kind;
    std::wstring file;
    bool deleted;
  } cases[] = {
      {2, install + L"\\Help\\de\\index.htm", true},
      {1, maker + L"\\Shared\\QSShExt.dll", true},
      {1, maker + L"\\Shared64\\QSShExt.dll", true},
      {1, std::wstring(system) + L"\\zavud.dll", true},
      {1, drivers + L"\\qsfnt.sys", true},
      {1, drivers + L"\\MftWipeFilter.sys", true},
      {1, drivers + L"\\qsdrivers.cat", true},
      {2, drivers + L"\\ZAVUD.DLL", false},                 // a name of the system folder, not of drivers
      {1, std::wstring(system) + L"\\kernel32.dll", false},
      {2, drivers + L"\\disk.sys", false},                  // no cipher header names it
      {2, drivers + L"\\sub\\qsfnt.sys", false},           // straight into the folder only
      {1, std::wstring(windows) + L"\\zavud.dll", false},
      {2, maker + L"\\other.dll", false},                   // beside the install folder, not in it
      {2, std::wstring(documents) + L"\\letter.doc", false},
      {2, L"\\\\server\\share\\Tarvel\\Quellsafe\\x.dll", false},
      {3, std::wstring(programs) + L"\\Quellsafe\\Quellsafe.lnk", true},
      {3, std::wstring(startup) + L"\\Quellsafe Resident.lnk", true},
      {3, std::wstring(programs) + L"\\Quellsafe\\Quellsafe.exe", false},  // a shortcut is a ".lnk"
      {3, install + L"\\Quellsafe.lnk", false},
      {3, std::wstring(documents) + L"\\Quellsafe.lnk", false},
      // A replacement's temporary file is judged as the file it replaces.
      {1, std::wstring(system) + L"\\zavud.dll.qsnew", true},
      {1, std::wstring(system) + L"\\kernel32.dll.qsnew", false},
      // A staged replacement: the setup's "QSS<hex>.tmp", where the product's files are.
      {30, std::wstring(system) + L"\\QSS1f.tmp", true},
      {30, drivers + L"\\QSSa2c4.tmp", true},
      {30, install + L"\\Sub\\QSS7.tmp", true},
      {30, std::wstring(system) + L"\\QSS12345.tmp", false},
      {30, std::wstring(system) + L"\\other.tmp", false},
      {30, std::wstring(windows) + L"\\QSS1.tmp", false},
      {30, std::wstring(documents) + L"\\QSS1.tmp", false},
  };
  for (const auto& c : cases) {
    wchar_t root[MAX_PATH];
    EXPECT_EQ(MayDeleteLoggedFile(c.kind, c.file.c_str(), root), c.deleted) << c.kind << L" " << c.file;
  }
}

// Wine 8 makes neither junctions nor directory links (FSCTL_SET_REPARSE_POINT is not supported, and
// CreateSymbolicLinkW succeeds without making anything), so the walk is shown here through its attribute look-up:
// "C:\I\Link" stands for a junction below the install folder "C:\I", "C:\I\Gone" for a missing folder.
DWORD FakeAttributes(const wchar_t* path) {
  const std::wstring text = path;
  if (text == L"C:\\I\\Link") return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (text.rfind(L"C:\\I\\Gone", 0) == 0 || text.rfind(L"C:\\I\\Link\\", 0) == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);  // what lies behind a junction is never looked at
    return INVALID_FILE_ATTRIBUTES;
  }
  if (text == L"C:\\I\\Locked") {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_ATTRIBUTES;
  }
  return FILE_ATTRIBUTE_DIRECTORY;
}

TEST(HasLinkBelow, AJunctionAnywhereOnTheWayDownIsFound) {
  const struct {
    const wchar_t* path;
    bool link;
  } cases[] = {
      {L"C:\\I", false},
      {L"C:\\I\\Help\\de\\index.htm", false},
      {L"C:\\I\\Link", true},
      {L"C:\\I\\Link\\Sub\\precious.txt", true},  // the junction in the middle of the path
      {L"C:\\I\\Gone\\file.dll", false},            // nothing there, nothing to delete
      {L"C:\\I\\Locked\\file.dll", true},           // cannot be looked at: not known to be free of links
      {L"C:\\Other\\file.dll", true},                 // not below the root at all
  };
  for (const auto& c : cases) EXPECT_EQ(HasLinkBelow(L"C:\\I", c.path, FakeAttributes), c.link) << c.path;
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
  for (const wchar_t* file : {uninstaller, other}) ASSERT_TRUE(WriteTextFile(file, ""));
  ASSERT_TRUE(MoveFileExW(uninstaller, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(other, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(other, renamed, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(uninstaller, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));

  EXPECT_TRUE(CancelPendingDeletion(uninstaller));
  const std::wstring pending = PendingRenames();
  ASSERT_FALSE(pending.empty());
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

// A removal before the restart takes back a staged replacement whole: its rename and the deletion that clears the
// way for it. What else waits for the restart stays.
TEST(PendingDeletion, RemovalTakesBackAStagedReplacement) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  wchar_t installed[MAX_PATH], staged[MAX_PATH], other[MAX_PATH];
  wsprintfW(installed, L"%sqs-staged-%lu.dll", temp, GetCurrentProcessId());
  wsprintfW(staged, L"%sQSS%lx.tmp", temp, GetCurrentProcessId() & 0xFFFF);
  wsprintfW(other, L"%sqs-staged-other-%lu.dll", temp, GetCurrentProcessId());
  for (const wchar_t* file : {installed, staged, other}) ASSERT_TRUE(WriteTextFile(file, ""));
  ASSERT_TRUE(MoveFileExW(other, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(installed, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(staged, installed, MOVEFILE_DELAY_UNTIL_REBOOT));

  EXPECT_TRUE(CancelPendingReplacement(staged));
  const std::wstring pending = PendingRenames();
  ASSERT_FALSE(pending.empty());
  EXPECT_EQ(pending.find(staged), std::wstring::npos) << pending;
  EXPECT_EQ(pending.find(installed), std::wstring::npos) << pending;
  EXPECT_NE(pending.find(std::wstring(other) + L"||"), std::wstring::npos) << pending;
  EXPECT_TRUE(CancelPendingDeletion(other));
  for (const wchar_t* file : {installed, staged, other}) DeleteFileW(file);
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
      {L"O:BAD:(A;;FA;;;BA)(A;;0x120089;;;BU)(A;;SD;;;BU)", false},  // users may delete it, and put another there
      {L"O:BAD:(A;;FA;;;BA)(A;;GR;;;BU)(A;;0x10000;;;WD)", false},   // everyone may rename it away
      {L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;BU)", true},         // passed on only, not the log's own
      {L"O:BAD:(A;;FA;;;BA)(D;;FA;;;WD)", true},               // a denial gives nothing
      {L"O:BUD:(A;;FA;;;BA)", false},                          // owned by the users group
      {L"O:WDD:(A;;FA;;;BA)", false},
      {L"O:BA", false},                                        // no access list: every right for everyone
  };
  for (const auto& c : cases) {
    const DescriptorFromText descriptor(c.descriptor);
    ASSERT_TRUE(descriptor.Parsed()) << c.descriptor;
    EXPECT_EQ(IsProtectedSecurity(descriptor.Owner(), descriptor.Access()), c.protectedLog) << c.descriptor;
  }
}

// The folder that holds the log: a user who may delete what it holds, or rename the folder, can take the log away and
// put one of his own under its name; adding files is not enough for that.
TEST(LogTrust, NobodyElseDeletesOrReplacesWhatTheLogsFolderHolds) {
  struct {
    const wchar_t* descriptor;
    bool protectedFolder;
  } cases[] = {
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", true},  // as the setup makes it
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x1200af;;;BU)", true},                      // users add files and folders
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;FA;;;BU)", true},  // passed on only: the log's own list is judged apart
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x40;;;BU)", false},     // users delete what it holds
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;SD;;;AU)", false},       // authenticated users rename it away
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;WD;;;WD)", false},       // everyone changes its list
      {L"O:BUD:P(A;OICI;FA;;;BA)", false},                   // owned by the users group
      {L"O:BA", false},                                      // no access list
  };
  for (const auto& c : cases) {
    const DescriptorFromText descriptor(c.descriptor);
    ASSERT_TRUE(descriptor.Parsed()) << c.descriptor;
    EXPECT_EQ(IsLogFolderSecurity(descriptor.Owner(), descriptor.Access()), c.protectedFolder) << c.descriptor;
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
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\Quellsafe", nullptr, true},
      {HKEY_CURRENT_USER, L"Software\\Tarvel\\QSWipe\\Service\\LogOff\\", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\DezUded", L"TranslationFolder", true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellsafe", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Quellsafe.exe", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\qsfnt", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\VxD\\QSSWAP", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify\\QSWipe", nullptr, true},
      {HKEY_CLASSES_ROOT, L".tqc", nullptr, true},
      {HKEY_CLASSES_ROOT, L"CLSID\\{5e1f0c3a-9b27-4d6e-8a41-2c7d93b0f615}", nullptr, true},
      {HKEY_CLASSES_ROOT, L"*\\shellex\\ContextMenuHandlers\\QSShellMenu", nullptr, true},
      {HKEY_CLASSES_ROOT, L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\Shell\\YQSWipe", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Applications\\Quellsafe.exe", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Classes\\.qsa", nullptr, true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"QSWipeTM Startup", true},
      // Other products' keys in the lists the product writes to, and the maker's key that holds the family.
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherProduct", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\winword.exe", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\disk", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\VxD", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\VxD\\VNETSUP", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\ControlSet001\\Services\\Tcpip\\Parameters", nullptr, false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify\\Other", nullptr, false},
      {HKEY_CLASSES_ROOT, L"Applications\\notepad.exe", nullptr, false},
      {HKEY_CLASSES_ROOT, L"Drive", nullptr, false},
      {HKEY_CLASSES_ROOT, L"Drive\\shellex\\ContextMenuHandlers", nullptr, false},
      {HKEY_CLASSES_ROOT, L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\Shell", nullptr, false},
      {HKEY_CLASSES_ROOT, L"CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\Shell\\YQSWipe", nullptr, false},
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

// The keys the setup may have made on the way to its own: removed only when empty, never as a tree.
TEST(RegistryScope, ContainersOnTheWayAreRemovedOnlyWhenEmpty) {
  struct {
    HKEY root;
    const wchar_t* key;
    bool container;
  } cases[] = {
      {HKEY_CLASSES_ROOT, L"Drive", true},
      {HKEY_CLASSES_ROOT, L"Drive\\shellex", true},
      {HKEY_CLASSES_ROOT, L"Drive\\shellex\\DragDropHandlers", true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Directory\\shellex\\DragDropHandlers", true},
      {HKEY_CLASSES_ROOT, L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\Shell", true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel", true},
      {HKEY_CURRENT_USER, L"Software\\Tarvel", true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\QSWipe", true},  // the family's keys
      {HKEY_CURRENT_USER, L"Software\\Tarvel\\DezUded\\", true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify", true},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\VxD", true},
      {HKEY_CLASSES_ROOT, L"Drive\\shellex\\DragDropHandlers\\OtherVendor", false},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services", false},
      {HKEY_CLASSES_ROOT, L"Drive\\shell\\open", false},
      {HKEY_CLASSES_ROOT, L"CLSID", false},
      {HKEY_CLASSES_ROOT, L"CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\Shell", false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\OtherMaker", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MayRemoveEmptyRegistryKey(c.root, c.key), c.container) << c.key;
    EXPECT_FALSE(MayDeleteRegistryKey(c.root, c.key)) << c.key;
  }
}

// Links on the way to a key are refused, but for those the system keeps among the machine's keys above the
// product's places (Wine, as Windows, shares "App Paths" and the 32-bit view's classes through links).
TEST(RegistryScope, OnlyTheSystemsOwnLinksAboveTheProductsPlacesAreGoneThrough) {
  struct {
    HKEY root;
    const wchar_t* key;
    bool passed;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Classes", true},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet", true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Quellsafe.exe", false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel", false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\Quellsafe\\Link", false},
      {HKEY_CLASSES_ROOT, L"Drive\\shellex", false},
      {HKEY_CURRENT_USER, L"Software\\Classes", false},
      {HKEY_CURRENT_USER, L"Software", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSystemRegistryLink(c.root, c.key), c.passed) << c.key;
}

}  // namespace
