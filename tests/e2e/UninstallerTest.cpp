// Runs the built QSUnInstall.exe under Wine on logs written by hand, over files, folders and shared counts made
// in a scratch folder: what the log names goes, everything else stays, and the exit code tells how it went.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <winioctl.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Robot.h"
#include "TestSupport.h"

namespace {

constexpr wchar_t kSharedDllsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr wchar_t kTitle[] = L"Quellsafe Uninstall";

std::wstring Uninstaller() { return BuiltDistribution() + L"Program Files\\QSUnInstall.exe"; }

// An uninstall log in its text form: FF FE, then "%X %X %s\r\n" per record.
class LogWriter {
 public:
  LogWriter& Add(DWORD kind, const std::wstring& text, DWORD value = 0) {
    wchar_t head[32];
    wsprintfW(head, L"%X %X ", kind, value);
    return Line(head + text);
  }
  LogWriter& Line(const std::wstring& line) {
    text_ += line + L"\r\n";
    return *this;
  }
  LogWriter& Complete() { return Add(12, L"InstallationComplete"); }
  bool Write(const std::wstring& path) const {
    std::vector<BYTE> bytes = {0xFF, 0xFE};
    const BYTE* data = reinterpret_cast<const BYTE*>(text_.data());
    bytes.insert(bytes.end(), data, data + text_.size() * sizeof(wchar_t));
    return WriteWholeFile(path, bytes.data(), bytes.size());
  }

 private:
  std::wstring text_;
};

bool Touch(const std::wstring& path) { return WriteWholeFile(path, "x", 1); }
bool MakeFolder(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != FALSE; }

void SetSharedCount(const std::wstring& file, DWORD count) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, file.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
  RegCloseKey(key);
}

// The stored count, or -1 when the file has none.
long SharedCount(const std::wstring& file) {
  DWORD count = 0;
  DWORD size = sizeof count;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSharedDllsKey, file.c_str(), RRF_RT_REG_DWORD, nullptr, &count, &size) !=
      ERROR_SUCCESS) {
    return -1;
  }
  return static_cast<long>(count);
}

// A scratch installation: folders and files of every file kind, a log that names some of them, and neighbours
// that it does not name.
// The all-users Programs folder of the Start menu, where the program group lies.
std::wstring ProgramsFolder() {
  wchar_t path[MAX_PATH] = L"";
  SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, path);
  return path;
}

// This user's Startup folder of the Start menu, made when missing: where the setup puts the resident's shortcut.
std::wstring StartupFolder() {
  wchar_t path[MAX_PATH] = L"";
  SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr, 0, path);
  return path;
}

std::wstring UniqueName(const wchar_t* stem) {
  static int serial = 0;
  wchar_t name[64];
  wsprintfW(name, L"%s-%lu-%d", stem, GetCurrentProcessId(), ++serial);
  return name;
}

std::wstring DriversFolder() {
  wchar_t system[MAX_PATH] = L"";
  GetSystemDirectoryW(system, MAX_PATH);
  return std::wstring(system) + L"\\drivers";
}

// A stand-in cipher driver: a file carrying the product's algorithm header, whose driver name is `driverName`
// (nothing, for another vendor's driver). Written in the native drivers folder (redirection off) or the one a
// 32-bit program sees.
bool WriteCipherDriver(const std::wstring& path, const std::wstring& driverName, bool native) {
  std::vector<char> bytes(2048, 'Q');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  if (!driverName.empty()) {
    char* header = bytes.data() + 512;
    memset(header, 0, 116);
    memcpy(header, "__QSALGDRV__", 13);
    memcpy(header + 24, "RIJNDAEL", 8);
    for (size_t i = 0; i < driverName.size() && i < 31; ++i) header[56 + i] = static_cast<char>(driverName[i]);
  }
  PVOID old = nullptr;
  const bool off = native && Wow64DisableWow64FsRedirection(&old);
  CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);  // a 32-bit program's may be missing
  const bool made = WriteWholeFile(path, bytes.data(), bytes.size());
  if (off) Wow64RevertWow64FsRedirection(old);
  return made;
}

struct Installation {
  ScratchFolder scratch;
  std::wstring root = scratch.Path();
  std::wstring parent = root + L"Tarvel";           // kind 18, holds the install and the shared folder
  std::wstring install = parent + L"\\Quellsafe";   // kind 0: goes with everything inside
  std::wstring group = ProgramsFolder() + L"\\" + UniqueName(L"QSUT Group");  // kind 7: goes with its contents
  std::wstring shared = parent + L"\\Shared";       // kind 18 holding a file of another product: stays
  std::wstring copied = shared + L"\\copied.dll";   // kind 2
  std::wstring neighbour = root + L"neighbour.dll"; // not named: stays
  std::wstring shortcut = StartupFolder() + L"\\" + UniqueName(L"QSUT Resident") + L".lnk";  // kind 3
  std::wstring log = install + L"\\UnInstall.log";

  ~Installation() {
    DeleteFileW((group + L"\\Quellsafe.lnk").c_str());
    RemoveDirectoryW(group.c_str());
    DeleteFileW(shortcut.c_str());
  }
  bool Make() {
    return MakeFolder(parent) && MakeFolder(install) && MakeFolder(install + L"\\QS_VE") &&
           Touch(install + L"\\Quellsafe.exe") && Touch(install + L"\\QS_VE\\qsfmgr.exe") && MakeFolder(group) &&
           Touch(group + L"\\Quellsafe.lnk") && MakeFolder(shared) && Touch(shared + L"\\other.dll") &&
           Touch(copied) && Touch(neighbour) && Touch(shortcut);
  }
  // The records in the order the setup writes them.
  LogWriter Records() const {
    LogWriter log;
    log.Add(12, L"12/12/2026 11:00 PM")
        .Add(6, L"Quellsafe 8.0")
        .Add(18, parent)
        .Add(0, install + L"\\")
        .Add(18, shared + L"\\")
        .Add(2, copied)
        .Add(7, group)
        .Add(3, shortcut);
    return log;
  }
  // Everything named is gone and everything else is still there. (The parent folder stays: the shared folder in
  // it holds a file of another product.)
  void ExpectRemoved() const {
    for (const std::wstring& gone : {install, group, copied, shortcut})
      EXPECT_FALSE(FileExists(gone)) << gone.c_str();
    for (const std::wstring& kept : {shared + L"\\other.dll", neighbour})
      EXPECT_TRUE(FileExists(kept)) << kept.c_str();
  }
  // Undoing failed: everything else went, but the log stays (and with it the install folder), so that the
  // removal can be repeated.
  void ExpectLogKept() const {
    for (const std::wstring& gone : {group, copied, shortcut, install + L"\\QS_VE", install + L"\\Quellsafe.exe"})
      EXPECT_FALSE(FileExists(gone)) << gone.c_str();
    EXPECT_TRUE(FileExists(log));
  }
  void ExpectUntouched() const {
    for (const std::wstring& kept : {install + L"\\QS_VE\\qsfmgr.exe", group + L"\\Quellsafe.lnk", copied, shortcut,
                                     neighbour, log})
      EXPECT_TRUE(FileExists(kept)) << kept.c_str();
  }
  std::wstring Command(const wchar_t* switches) const {
    return L"\"" + Uninstaller() + L"\" " + log + (switches[0] ? L" " : L"") + switches;
  }
};

// ---- Silent runs: exit codes and what is removed ----

struct SilentCase {
  const char* name;
  const wchar_t* switches;
  bool zeroSuccessNote;
  bool refusedRecord;  // a record that names a path the uninstaller must not touch
  int exitCode;
};

class UninstallerSilent : public testing::TestWithParam<SilentCase> {};

TEST_P(UninstallerSilent, RemovesWhatTheLogNamesAndNothingElse) {
  const SilentCase& c = GetParam();
  Installation setup;
  ASSERT_TRUE(setup.Make());
  LogWriter log = setup.Records();
  if (c.zeroSuccessNote) log.Add(12, L"ZeroSuccess", 1);
  // "<root>\Shared\.." would be the scratch root itself: refused, the run fails, the rest is still undone.
  if (c.refusedRecord) log.Add(0, setup.shared + L"\\..");
  log.Complete();
  ASSERT_TRUE(log.Write(setup.log));

  Robot robot;
  // Started inside the folder it removes, as a rollback may start it.
  EXPECT_EQ(RunWatched(setup.Command(c.switches), robot, kWatchedProgramTimeoutMs, setup.install.c_str()), c.exitCode);
  EXPECT_TRUE(robot.Shown().empty());
  if (c.refusedRecord) {
    setup.ExpectLogKept();
  } else {
    setup.ExpectRemoved();
    EXPECT_FALSE(FileExists(setup.log));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UninstallerSilent,
                         testing::Values(SilentCase{"Removed", L"-S", false, false, 1},
                                         SilentCase{"ZeroSwitch", L"-S -Z", false, false, 0},
                                         SilentCase{"ZeroSuccessNote", L"/s", true, false, 0},
                                         SilentCase{"RefusedPathFails", L"-S", false, true, 0},
                                         SilentCase{"RefusedPathUnderZ", L"-S -Z", false, true, 1}),
                         [](const testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// ---- Logs that cannot be trusted to say what to undo: nothing is touched ----

struct RefusedLogCase {
  const char* name;
  const wchar_t* switches;
  const wchar_t* shown;  // the start of the one message shown, "" for none
};

class UninstallerRefusedLog : public testing::TestWithParam<RefusedLogCase> {};

// Each log is damaged in its own way; the run fails, says so once (never under -S) and changes nothing.
TEST_P(UninstallerRefusedLog, DamagedLogChangesNothing) {
  const RefusedLogCase& c = GetParam();
  const std::string name = c.name;
  Installation setup;
  ASSERT_TRUE(setup.Make());
  LogWriter log = setup.Records();
  if (name.find("MalformedLine") == 0) log.Line(L"garbage-without-fields").Line(L"also bad");
  if (name == "CutLine") log.Add(2, setup.neighbour + L"\\" + std::wstring(600, L'x'));
  if (name == "KindBeyond32Bits") log.Line(L"100000002 0 " + setup.neighbour);
  if (name == "NoInstallationRecord") {
    log = LogWriter();
    log.Add(0, setup.install).Add(2, setup.copied);
  }
  log.Add(2, setup.neighbour).Complete();
  if (name == "Empty") log = LogWriter();
  if (name == "TooManyRecords") {
    // The newest records would be cut off: the services, the commands, the completion note.
    for (int i = 0; i < 100001; ++i) log.Add(12, L"note");
  }
  if (name.find("NoMark") == 0) {
    // Without its mark the log reads as the earlier binary format: nothing in it is a record.
    std::wstring text = L"6 0 Quellsafe 8.0\r\n0 0 " + setup.install + L"\r\n";
    ASSERT_TRUE(WriteWholeFile(setup.log, text.data(), text.size() * sizeof(wchar_t)));
  } else {
    ASSERT_TRUE(log.Write(setup.log));
  }
  Robot robot;
  robot.AnswerWith(L"", IDOK);
  EXPECT_EQ(RunWatched(setup.Command(c.switches), robot, 120000), 0);
  if (c.shown[0]) {
    ASSERT_EQ(robot.Shown().size(), 1u);
    EXPECT_EQ(robot.Shown()[0].text.rfind(c.shown, 0), 0u) << robot.Shown()[0].text.c_str();
  } else {
    EXPECT_TRUE(robot.Shown().empty());
  }
  setup.ExpectUntouched();
  EXPECT_TRUE(FileExists(setup.neighbour));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UninstallerRefusedLog,
    testing::Values(RefusedLogCase{"MalformedLineSilent", L"-S", L""},
                    RefusedLogCase{"MalformedLine", L"", L"The uninstall log\n"},
                    RefusedLogCase{"CutLine", L"-S", L""}, RefusedLogCase{"KindBeyond32Bits", L"-S", L""},
                    RefusedLogCase{"TooManyRecords", L"-S", L""}, RefusedLogCase{"NoInstallationRecord", L"-S", L""},
                    RefusedLogCase{"Empty", L"-S", L""}, RefusedLogCase{"NoMark", L"-S", L""},
                    RefusedLogCase{"NoMarkInteractive", L"", L"The uninstall log\n"}),
    [](const testing::TestParamInfo<RefusedLogCase>& info) { return std::string(info.param.name); });

TEST(Uninstaller, SymbolicLinkInsideARemovedFolderIsRemovedAsALink) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  ScratchFolder outside;
  ASSERT_TRUE(Touch(outside.Path() + L"precious.txt"));
  const std::wstring link = setup.install + L"\\link";
  std::wstring target = outside.Path();
  target.pop_back();
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
    GTEST_SKIP() << "no directory links in this prefix: " << GetLastError();
  // Wine 8 makes the link but cannot follow it: nothing would be shown here.
  if (!FileExists(link + L"\\precious.txt")) {
    RemoveDirectoryW(link.c_str());
    GTEST_SKIP() << "directory links do not resolve in this prefix";
  }
  LogWriter log = setup.Records();
  ASSERT_TRUE(log.Complete().Write(setup.log));
  Robot robot;
  EXPECT_EQ(RunWatched(setup.Command(L"-S"), robot), 1);
  EXPECT_FALSE(FileExists(setup.install));
  EXPECT_TRUE(FileExists(outside.Path() + L"precious.txt"));
}

// ---- Shared counts ----

struct SharedCase {
  const char* name;
  DWORD countBefore;   // 0: no count stored
  long countAfter;     // -1: no count stored
  bool fileStays;
  bool twice = false;       // recorded a second time, in another spelling
  bool unreadable = false;  // the count is stored as text
  int exitCode = 1;
  long countFound = -1;     // >= 0: the count the setup found, recorded before it raised it (kind 29)
  bool raiseRecorded = true;  // the record of the raise (kind 1) follows: the setup was not stopped in between
  bool copied = true;         // the file is there (a setup stopped after the raise may not have copied it yet)
  bool cipherDriver = false;  // a cipher driver in the drivers folder, whose name alone does not make it the product's
};

class UninstallerShared : public testing::TestWithParam<SharedCase> {};

TEST_P(UninstallerShared, CountIsLoweredAndTheFileGoesAtZero) {
  const SharedCase& c = GetParam();
  Installation setup;
  ASSERT_TRUE(setup.Make());
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::wstring file =
      c.cipherDriver ? std::wstring(system) + L"\\drivers\\qscountcase.sys" : setup.shared + L"\\QSShExt.dll";
  if (c.copied) ASSERT_TRUE(Touch(file));
  if (c.countBefore) SetSharedCount(file, c.countBefore);
  if (c.unreadable) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, file.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L"2"), 4);
    RegCloseKey(key);
  }
  LogWriter log = setup.Records();
  if (c.countFound >= 0) log.Add(29, file, static_cast<DWORD>(c.countFound));
  if (c.raiseRecorded) log.Add(1, file);
  if (c.twice) log.Add(1, file).Add(1, setup.parent + L"\\SHARED\\qsshext.DLL");
  ASSERT_TRUE(log.Complete().Write(setup.log));
  Robot robot;
  EXPECT_EQ(RunWatched(setup.Command(L"-S"), robot), c.exitCode);
  if (!c.unreadable) EXPECT_EQ(SharedCount(file), c.countAfter);
  EXPECT_EQ(FileExists(file), c.fileStays);
  EXPECT_TRUE(FileExists(setup.shared + L"\\other.dll"));
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSharedDllsKey, file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, UninstallerShared,
                         testing::Values(SharedCase{"StillUsed", 2, 1, true}, SharedCase{"LastUser", 1, -1, false},
                                         SharedCase{"NoCountStored", 0, -1, false},
                                         SharedCase{"RecordedTwiceLowersOnce", 3, 2, true, true},
                                         SharedCase{"UnreadableCountKeepsTheFile", 0, -1, true, false, true, 0},
                                         // A setup stopped between the record of the count it found and the record
                                         // of the raise: lowered only when the raise happened.
                                         SharedCase{"StoppedBeforeTheRaise", 1, 1, true, false, false, 1, 1, false},
                                         SharedCase{"StoppedAfterTheRaise", 2, 1, true, false, false, 1, 1, false},
                                         SharedCase{"StoppedAfterTheFirstRaise", 1, -1, false, false, false, 1, 0, false},
                                         SharedCase{"RaiseRecordedLowersOnce", 2, 1, true, false, false, 1, 1, true},
                                         SharedCase{"StoppedBeforeTheCopy", 1, -1, false, false, false, 1, 0, false,
                                                    false},
                                         // Cancelled during the driver's copy, after the raise was recorded: the
                                         // file that never came is not there to be judged, only the count goes.
                                         SharedCase{"DriverCopyCancelledAfterTheRaise", 1, -1, false, false, false,
                                                    1, 0, true, false, true}),
                         [](const testing::TestParamInfo<SharedCase>& info) { return std::string(info.param.name); });

// ---- Files in use ----

TEST(Uninstaller, FileInUseIsDeletedAtRestartAndAsksForIt) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  ASSERT_TRUE(setup.Records().Complete().Write(setup.log));
  const std::wstring locked = setup.install + L"\\Quellsafe.exe";
  HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  Robot robot;
  EXPECT_EQ(RunWatched(setup.Command(L"-S"), robot), 3);
  CloseHandle(holder);
  EXPECT_TRUE(FileExists(locked));
  // Everything else is removed now.
  EXPECT_FALSE(FileExists(setup.install + L"\\QS_VE"));
  EXPECT_FALSE(FileExists(setup.group));
  EXPECT_FALSE(FileExists(setup.copied));
}

// ---- Interactive runs ----

struct InteractiveCase {
  const char* name;
  bool complete;  // the log has the completion note (logs of earlier versions never have it)
  const wchar_t* switches;  // -R: the setup rolls back an installation that did not finish
  int answer;     // to the confirmation question
  int exitCode;
  const wchar_t* shown;  // the texts of the windows shown, joined with "|"
};

class UninstallerInteractive : public testing::TestWithParam<InteractiveCase> {};

TEST_P(UninstallerInteractive, AsksUnlessRollingBack) {
  const InteractiveCase& c = GetParam();
  Installation setup;
  ASSERT_TRUE(setup.Make());
  LogWriter log = setup.Records();
  if (c.complete) log.Complete();
  ASSERT_TRUE(log.Write(setup.log));
  Robot robot;
  robot.AnswerWith(L"", c.answer);
  EXPECT_EQ(RunWatched(setup.Command(c.switches), robot), c.exitCode);
  std::wstring shown;
  for (const ShownWindow& window : robot.Shown()) {
    EXPECT_EQ(window.title, kTitle);
    shown += (shown.empty() ? L"" : L"|") + window.text;
  }
  EXPECT_EQ(shown, c.shown);
  if (c.exitCode == 4) {
    setup.ExpectUntouched();
  } else {
    setup.ExpectRemoved();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UninstallerInteractive,
    testing::Values(
        InteractiveCase{"No", true, L"", IDNO, 4,
                        L"Do you want to remove Quellsafe and all of its components from this computer?"},
        InteractiveCase{"Yes", true, L"", IDYES, 1,
                        L"Do you want to remove Quellsafe and all of its components from this computer?|"
                        L"Quellsafe has been removed from this computer."},
        InteractiveCase{"EarlierVersionWithoutNoteAsks", false, L"", IDNO, 4,
                        L"Do you want to remove Quellsafe and all of its components from this computer?"},
        InteractiveCase{"Rollback", false, L"-R", IDNO, 1, L""}),
    [](const testing::TestParamInfo<InteractiveCase>& info) { return std::string(info.param.name); });

// ---- Commands ----

std::string Journal(const std::wstring& folder) {
  const std::vector<BYTE> bytes = ReadWholeFile(folder + L"qs-journal.txt");
  return std::string(bytes.begin(), bytes.end());
}

TEST(Uninstaller, CommandsRunBeforeTheirFilesGoAndTheFirstCommandsFirst) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  ScratchFolder journal;
  SetEnvironmentVariableW(L"QS_JOURNAL_DIR", journal.Path().c_str());
  const std::wstring dist = BuiltDistribution();
  ASSERT_TRUE(CopyFileW((dist + L"Program Files\\QSWipeTM.exe").c_str(), (setup.install + L"\\QSWipeTM.exe").c_str(),
                        FALSE));
  ASSERT_TRUE(CopyFileW((dist + L"Program Files\\insqsbus.exe").c_str(), (setup.install + L"\\insqsbus.exe").c_str(),
                        FALSE));
  ASSERT_TRUE(CopyFileW((dist + L"Program files XP\\QS_VE\\qsfmgr.exe").c_str(),
                        (setup.install + L"\\QS_VE\\qsfmgr.exe").c_str(), FALSE));
  LogWriter log = setup.Records();
  log.Add(24, L"\"" + setup.install + L"\\QS_VE\\qsfmgr.exe\" -AllowUninstall")
      .Add(20, L"\"" + setup.install + L"\\insqsbus.exe\" -u")
      .Add(11, L"\"" + setup.install + L"\\QSWipeTM.exe\" uninstall")
      .Add(11, L"\"" + setup.install + L"\\qsveserv.exe\" -remove")  // already gone: nothing to undo
      .Complete();
  ASSERT_TRUE(log.Write(setup.log));
  Robot robot;
  const int code = RunWatched(setup.Command(L"-S"), robot);
  SetEnvironmentVariableW(L"QS_JOURNAL_DIR", nullptr);
  EXPECT_EQ(code, 1);
  const std::string lines = Journal(journal.Path());
  const size_t first = lines.find("qsfmgr.exe|");
  const size_t second = lines.find("QSWipeTM.exe|");
  const size_t third = lines.find("insqsbus.exe|");
  ASSERT_NE(first, std::string::npos) << lines;
  ASSERT_NE(second, std::string::npos) << lines;
  ASSERT_NE(third, std::string::npos) << lines;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(lines.find("-AllowUninstall"), std::string::npos);
  setup.ExpectRemoved();
}

TEST(Uninstaller, ARefusedFirstCommandStopsTheRemovalBeforeAnythingIsUndone) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  ScratchFolder journal;
  SetEnvironmentVariableW(L"QS_JOURNAL_DIR", journal.Path().c_str());
  const std::wstring dist = BuiltDistribution();
  ASSERT_TRUE(CopyFileW((dist + L"Program Files\\insqsbus.exe").c_str(), (setup.install + L"\\insqsbus.exe").c_str(),
                        FALSE));
  ASSERT_TRUE(CopyFileW((dist + L"Program files XP\\QS_VE\\qsfmgr.exe").c_str(),
                        (setup.install + L"\\QS_VE\\qsfmgr.exe").c_str(), FALSE));
  // The manager's answer: volumes are still encrypted.
  ASSERT_TRUE(WriteWholeFile(journal.Path() + L"qs-exit-qsfmgr.exe", "2", 1));
  LogWriter log = setup.Records();
  log.Add(24, L"\"" + setup.install + L"\\QS_VE\\qsfmgr.exe\" -AllowUninstall")
      .Add(20, L"\"" + setup.install + L"\\insqsbus.exe\" -u")
      .Complete();
  ASSERT_TRUE(log.Write(setup.log));
  Robot robot;
  const int code = RunWatched(setup.Command(L"-S"), robot);
  SetEnvironmentVariableW(L"QS_JOURNAL_DIR", nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(robot.Shown().empty());
  const std::string lines = Journal(journal.Path());
  EXPECT_NE(lines.find("-AllowUninstall"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("insqsbus.exe|"), std::string::npos) << lines;
  EXPECT_TRUE(FileExists(setup.log));
  EXPECT_TRUE(FileExists(setup.install + L"\\insqsbus.exe"));
  EXPECT_TRUE(FileExists(setup.copied));
}

// ---- Registry and services ----

constexpr wchar_t kAppInitKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr wchar_t kKeyboardClass[] = L"System\\CurrentControlSet\\Control\\Class\\{4D36E96B-E325-11CE-BFC1-08002BE10318}";
constexpr wchar_t kDiskClass[] = L"System\\CurrentControlSet\\Control\\Class\\{4D36E967-E325-11CE-BFC1-08002BE10318}";
constexpr wchar_t kEntryKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellsafe";

bool RunsUnderWow64() {
  BOOL wow64 = FALSE;
  return ::IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool KeyThere(HKEY root, const std::wstring& path, REGSAM view = 0) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool MakeKey(HKEY root, const std::wstring& path, REGSAM view = 0) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

bool PutText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ,
             REGSAM view = 0) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG status = RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The value's data as text (a multi-string with its inner NULs as "|"); "<none>" when it is missing.
std::wstring GetText(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view = 0) {
  wchar_t data[1024] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return L"<none>";
  const LONG read = RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_MULTI_SZ | RRF_NOEXPAND, nullptr, data,
                                 &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS) return L"<none>";
  std::wstring text(data, size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  for (wchar_t& c : text)
    if (c == L'\0') c = L'|';
  return text;
}

// Restores a system value the test changes, whatever the test's outcome.
class SavedValue {
 public:
  SavedValue(const std::wstring& path, const wchar_t* name) : path_(path), name_(name) {
    type_ = REG_NONE;
    size_ = sizeof data_;
    existed_ = RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type_, data_,
                            &size_) == ERROR_SUCCESS;
  }
  ~SavedValue() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return;
    if (existed_) RegSetValueExW(key, name_, 0, type_, data_, size_);
    else RegDeleteValueW(key, name_);
    RegCloseKey(key);
  }

 private:
  std::wstring path_;
  const wchar_t* name_;
  bool existed_;
  DWORD type_;
  BYTE data_[2048];
  DWORD size_;
};

TEST(Uninstaller, RegistryRecordsAndServicesAreUndoneInTheirRootAndView) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  wchar_t id[32];
  wsprintfW(id, L"QSUT-%lu", GetCurrentProcessId());
  const std::wstring user = std::wstring(L"Software\\Tarvel\\") + id;   // HKCU, root index 1
  const std::wstring machine = std::wstring(L"SOFTWARE\\Tarvel\\") + id; // HKLM, root index 2
  const std::wstring service = std::wstring(L"qsut") + id;
  // Services under the product's names: cipher drivers, as the headers of their installed drivers say.
  const std::wstring foundLater = service + L"found";  // made, then found again by an upgrade
  for (const std::wstring& cipher : {service, foundLater})
    ASSERT_TRUE(WriteCipherDriver(DriversFolder() + L"\\" + cipher + L".sys", cipher, true));
  // Classes the product's handlers go below: one whose containers hold another product's handler too, one whose
  // containers the setup made for itself alone, and one recorded as old setups did (the class as a tree).
  const std::wstring shared = std::wstring(L"QSUTShared") + id;
  const std::wstring own = std::wstring(L"QSUTOwn") + id;
  const std::wstring old = std::wstring(L"QSUTOld") + id;
  const std::wstring handlers = L"\\shellex\\ContextMenuHandlers";
  for (const std::wstring& cls : {shared, own, old}) ASSERT_TRUE(MakeKey(HKEY_CLASSES_ROOT, cls + handlers + L"\\QSShellMenu"));
  ASSERT_TRUE(PutText(HKEY_CLASSES_ROOT, shared + handlers + L"\\OtherVendorMenu", L"", L"{other}"));
  SavedValue appInit(kAppInitKey, L"AppInit_DLLs");
  SavedValue keyboard(kKeyboardClass, L"UpperFilters");
  SavedValue disk(kDiskClass, L"UpperFilters");

  ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, user + L"\\Created\\Sub\\Deeper"));
  ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, user + L"\\Other"));
  ASSERT_TRUE(PutText(HKEY_CURRENT_USER, user + L"\\Values", L"Named", L"x"));
  ASSERT_TRUE(PutText(HKEY_CURRENT_USER, user + L"\\Values", L"Kept", L"x"));
  // A value that held "mine" before the installation wrote over it: its earlier data is put back.
  ASSERT_TRUE(PutText(HKEY_CURRENT_USER, user + L"\\Values", L"Earlier", L"ours"));
  ASSERT_TRUE(PutText(HKEY_CURRENT_USER, user + L"\\Product", L"", L""));
  ASSERT_TRUE(PutText(HKEY_CURRENT_USER, user + L"\\Shared", L"", L""));
  ASSERT_TRUE(PutText(HKEY_CURRENT_USER, user + L"\\Shared", L"OtherProduct", L"x"));
  // The same key in both views of a 64-bit Windows: the record names the 64-bit one.
  ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, machine + L"\\Both", KEY_WOW64_64KEY));
  ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, machine + L"\\Both", KEY_WOW64_32KEY));
  ASSERT_TRUE(PutText(HKEY_LOCAL_MACHINE, kAppInitKey, L"AppInit_DLLs", L"other.dll zavud.dll"));
  ASSERT_TRUE(PutText(HKEY_LOCAL_MACHINE, kKeyboardClass, L"UpperFilters", std::wstring(L"kbdclass\0mhk\0", 13),
                      REG_MULTI_SZ));
  ASSERT_TRUE(PutText(HKEY_LOCAL_MACHINE, kDiskClass, L"UpperFilters", std::wstring(L"qsfnt\0PartMgr\0", 14),
                      REG_MULTI_SZ));
  ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\mhk\\Enum"));
  ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\qsfnt\\Security"));
  ASSERT_TRUE(PutText(HKEY_LOCAL_MACHINE, kEntryKey, L"DisplayName", L"Quellsafe 8.0"));
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  SC_HANDLE created = CreateServiceW(manager, service.c_str(), service.c_str(), SERVICE_ALL_ACCESS,
                                     SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                     (setup.install + L"\\qsut.sys").c_str(), nullptr, nullptr, nullptr, nullptr,
                                     nullptr);
  ASSERT_NE(created, nullptr) << GetLastError();
  CloseServiceHandle(created);
  // A service that was there before the installation, recorded as such: it stays.
  const std::wstring existing = service + L"old";
  created = CreateServiceW(manager, existing.c_str(), existing.c_str(), SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                           SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, (setup.install + L"\\old.sys").c_str(), nullptr,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(created, nullptr) << GetLastError();
  CloseServiceHandle(created);
  // Its first record says it was there before; a later one (an upgrade's) that it was made changes nothing.
  const std::wstring existingFirst = service + L"first";
  for (const std::wstring& name : {foundLater, existingFirst}) {
    created = CreateServiceW(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                             SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, (setup.install + L"\\x.sys").c_str(), nullptr,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(created, nullptr) << GetLastError();
    CloseServiceHandle(created);
  }

  LogWriter log = setup.Records();
  for (const std::wstring& cls : {shared, own}) {
    log.Add(26, cls, 0).Add(26, cls + L"\\shellex", 0).Add(26, cls + handlers, 0);
    log.Add(5, cls + handlers + L"\\QSShellMenu", 0);
  }
  log.Add(5, old, 0).Add(5, old + handlers + L"\\QSShellMenu", 0);
  log.Add(10, foundLater).Add(10, foundLater, 1).Add(10, existingFirst, 1).Add(10, existingFirst);
  log.Add(5, user + L"\\Created", 1)
      .Add(16, user + L"\\Values\\Named", 1)
      .Add(28, L"6D0069006E0065000000", REG_SZ)
      .Add(12, L"12/12/2026 11:01 PM")
      .Add(27, user + L"\\Values\\Earlier", 1)
      .Add(22, user + L"\\Product", 1)
      .Add(22, user + L"\\Shared", 1)
      .Add(0x80000005, machine + L"\\Both", 2)
      .Add(14, L"zavud")
      .Add(9, L"")
      .Add(21, L"")
      .Add(10, service)
      .Add(10, existing, 1)
      .Add(10, L"qsutNeverThere")
      .Complete();
  ASSERT_TRUE(log.Write(setup.log));
  Robot robot;
  EXPECT_EQ(RunWatched(setup.Command(L"-S"), robot), 1);

  EXPECT_FALSE(KeyThere(HKEY_CURRENT_USER, user + L"\\Created"));
  EXPECT_TRUE(KeyThere(HKEY_CURRENT_USER, user + L"\\Other"));
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, user + L"\\Values", L"Named"), L"<none>");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, user + L"\\Values", L"Kept"), L"x");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, user + L"\\Values", L"Earlier"), L"mine");
  EXPECT_FALSE(KeyThere(HKEY_CURRENT_USER, user + L"\\Product"));
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, user + L"\\Shared", L""), L"<none>");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, user + L"\\Shared", L"OtherProduct"), L"x");
  EXPECT_FALSE(KeyThere(HKEY_LOCAL_MACHINE, machine + L"\\Both", KEY_WOW64_64KEY));
  // A 32-bit Windows has one view only, so there the record's key is the same key.
  EXPECT_EQ(KeyThere(HKEY_LOCAL_MACHINE, machine + L"\\Both", KEY_WOW64_32KEY), RunsUnderWow64());
  EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, kAppInitKey, L"AppInit_DLLs"), L"other.dll");
  EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, kKeyboardClass, L"UpperFilters"), L"kbdclass");
  EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, kDiskClass, L"UpperFilters"), L"PartMgr");
  EXPECT_FALSE(KeyThere(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\mhk"));
  EXPECT_FALSE(KeyThere(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\qsfnt"));
  EXPECT_FALSE(KeyThere(HKEY_LOCAL_MACHINE, kEntryKey));
  SC_HANDLE left = OpenServiceW(manager, service.c_str(), SERVICE_QUERY_STATUS);
  EXPECT_EQ(left, nullptr);
  if (left) CloseServiceHandle(left);
  SC_HANDLE kept = OpenServiceW(manager, existing.c_str(), DELETE);
  EXPECT_NE(kept, nullptr);
  if (kept) {
    DeleteService(kept);
    CloseServiceHandle(kept);
  }
  for (const std::wstring& name : {foundLater, existingFirst}) {
    SC_HANDLE left = OpenServiceW(manager, name.c_str(), DELETE);
    EXPECT_EQ(left != nullptr, name == existingFirst) << name;
    if (left) {
      DeleteService(left);
      CloseServiceHandle(left);
    }
  }
  CloseServiceHandle(manager);
  // The product's handlers went; the containers went where they held nothing else, and stayed where another
  // product's handler is.
  for (const std::wstring& cls : {shared, own, old})
    EXPECT_FALSE(KeyThere(HKEY_CLASSES_ROOT, cls + handlers + L"\\QSShellMenu")) << cls;
  EXPECT_EQ(GetText(HKEY_CLASSES_ROOT, shared + handlers + L"\\OtherVendorMenu", L""), L"{other}");
  EXPECT_FALSE(KeyThere(HKEY_CLASSES_ROOT, own));
  EXPECT_FALSE(KeyThere(HKEY_CLASSES_ROOT, old));
  RegDeleteTreeW(HKEY_CLASSES_ROOT, shared.c_str());
  for (const std::wstring& cipher : {service, foundLater}) {
    PVOID redirection = nullptr;
    const bool off = Wow64DisableWow64FsRedirection(&redirection);
    DeleteFileW((DriversFolder() + L"\\" + cipher + L".sys").c_str());
    if (off) Wow64RevertWow64FsRedirection(redirection);
  }

  RegDeleteTreeW(HKEY_CURRENT_USER, user.c_str());
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (machine + L"\\Both").c_str(), KEY_WOW64_32KEY, 0);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, machine.c_str(), KEY_WOW64_32KEY, 0);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, machine.c_str(), KEY_WOW64_64KEY, 0);
}

// ---- Invocation ----

struct InvocationCase {
  const char* name;
  const wchar_t* arguments;  // "<log>" stands for a log path that does not exist
  int exitCode;
  const wchar_t* shownTitle;  // "" for none
};

class UninstallerInvocation : public testing::TestWithParam<InvocationCase> {};

TEST_P(UninstallerInvocation, WithoutAUsableLogNothingIsDone) {
  const InvocationCase& c = GetParam();
  ScratchFolder scratch;
  std::wstring arguments = c.arguments;
  const size_t at = arguments.find(L"<log>");
  if (at != std::wstring::npos) arguments.replace(at, 5, scratch.Path() + L"missing\\UnInstall.log");
  Robot robot;
  EXPECT_EQ(RunWatched(L"\"" + Uninstaller() + L"\" " + arguments, robot), c.exitCode);
  EXPECT_EQ(robot.Shown().empty() ? L"" : robot.Shown()[0].title, c.shownTitle);
  EXPECT_LE(robot.Shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UninstallerInvocation,
    testing::Values(InvocationCase{"NoLogPath", L"", 0, kTitle}, InvocationCase{"NoLogPathSilent", L"-S", 0, L""},
                    InvocationCase{"NoLogPathZero", L"-S -Z", 1, L""},
                    InvocationCase{"MissingLog", L"<log>", 0, L"Error in opening file"},
                    InvocationCase{"MissingLogSilent", L"<log> -S", 0, L""},
                    InvocationCase{"MissingLogZero", L"<log> -S -Z", 1, L""}),
    [](const testing::TestParamInfo<InvocationCase>& info) { return std::string(info.param.name); });

// ---- Its own removal ----

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// The files and folders waiting for deletion at the restart, one per entry, as the system lists them.
std::wstring PendingDeletions() {
  std::vector<wchar_t> data(65536);
  DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                   data.data(), &size) != ERROR_SUCCESS) {
    return L"";
  }
  std::wstring text(data.data(), size / sizeof(wchar_t));
  for (wchar_t& c : text)
    if (c == L'\0') c = L'|';
  return text;
}

// A rollback of an installation stopped in its copy phase: the running log names the install folder (made before
// the installation record) and nothing after the record; the folder goes with what was copied into it, and the log
// with what a log write stopped midway left beside it.
TEST(Uninstaller, RollbackFindsTheInstallFolderMadeBeforeTheInstallationRecord) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  wchar_t windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring logFolder = std::wstring(windows) + L"\\QSSetupLog";
  CreateDirectoryW(logFolder.c_str(), nullptr);
  const std::wstring log = logFolder + L"\\" + UniqueName(L"UnInstall") + L".log";
  LogWriter records;
  records.Add(12, L"12/12/2026 11:00 PM").Add(18, setup.parent).Add(0, setup.install + L"\\").Add(6, L"Quellsafe 8.0");
  ASSERT_TRUE(records.Write(log));
  ASSERT_TRUE(records.Write(log + L".new"));
  Robot robot;
  EXPECT_EQ(RunWatched(L"\"" + Uninstaller() + L"\" " + log + L" -S -R", robot), 1);
  EXPECT_FALSE(FileExists(setup.install));
  EXPECT_FALSE(FileExists(log));
  EXPECT_FALSE(FileExists(log + L".new"));
  DeleteFileW((log + L".new").c_str());
  DeleteFileW(log.c_str());
  RemoveDirectoryW(logFolder.c_str());
}

TEST(Uninstaller, DeletesItselfAtRestartOnlyWhereTheInstallationPutIt) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  const std::wstring installed = setup.install + L"\\QSUnInstall.exe";
  ASSERT_TRUE(CopyFileW(Uninstaller().c_str(), installed.c_str(), FALSE));
  ASSERT_TRUE(setup.Records().Complete().Write(setup.log));
  Robot robot;
  // Its own file in use asks for no restart.
  EXPECT_EQ(RunWatched(L"\"" + installed + L"\" " + setup.log + L" -S", robot), 1);
  const std::wstring pending = PendingDeletions();
  EXPECT_NE(pending.find(installed), std::wstring::npos) << pending;
  EXPECT_EQ(pending.find(Uninstaller()), std::wstring::npos) << pending;  // the copy in the distribution stays
  EXPECT_FALSE(FileExists(setup.install + L"\\Quellsafe.exe"));
}

// ---- The removal entry of a product library (kind 25) ----

std::wstring TestProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

struct RemoveEntryCase {
  const char* name;
  const wchar_t* library;  // copied from: "test" the test library, "standin" a product library without the entry
                           // (the key manager's stand-in), "" none
  int exitCode;
};

class UninstallerRemoveEntry : public testing::TestWithParam<RemoveEntryCase> {};

TEST_P(UninstallerRemoveEntry, LibraryIsCalledWithTheProgramPath) {
  const RemoveEntryCase& c = GetParam();
  Installation setup;
  ASSERT_TRUE(setup.Make());
  // The library lies in the install folder, in a subfolder the log does not remove, so its note can be read.
  const std::wstring libraryFolder = setup.install + L"\\Kept\\";
  ASSERT_TRUE(MakeFolder(libraryFolder));
  const std::wstring library = libraryFolder + L"qsgpupdt.dll";
  const std::wstring source = std::wstring(c.library) == L"test" ? TestProgramFolder() + L"RemoveEntryLibrary.dll"
                              : std::wstring(c.library) == L"standin"
                                  ? BuiltDistribution() + L"Program Files\\QSKeyMan.dll"
                                  : L"";
  if (!source.empty()) ASSERT_TRUE(CopyFileW(source.c_str(), library.c_str(), FALSE)) << source.c_str();
  const std::wstring program = setup.install + L"\\QSWipeTM.exe";
  // Without the install folder's own record: the folder and the note stay to be looked at.
  LogWriter log;
  log.Add(6, L"Quellsafe 8.0").Add(25, library + L"$Remove$" + program).Complete();
  ASSERT_TRUE(log.Write(setup.log));
  Robot robot;
  EXPECT_EQ(RunWatched(setup.Command(L"-S"), robot), c.exitCode);
  const std::vector<BYTE> noted = ReadWholeFile(libraryFolder + L"removed.txt");
  const std::wstring expected = std::wstring(c.library) == L"test" ? program : L"";
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(noted.data()), noted.size() / sizeof(wchar_t)), expected);
  EXPECT_EQ(FileExists(setup.log), c.exitCode == 0);  // kept while undoing fails
}

INSTANTIATE_TEST_SUITE_P(Table, UninstallerRemoveEntry,
                         testing::Values(RemoveEntryCase{"Called", L"test", 1},
                                         RemoveEntryCase{"LibraryWithoutTheEntry", L"standin", 0},
                                         RemoveEntryCase{"LibraryGone", L"", 1}),
                         [](const testing::TestParamInfo<RemoveEntryCase>& info) { return std::string(info.param.name); });

// ---- Records a hostile hand may have added: refused, nothing outside the installation is touched ----

// "\\??\\<target>" as a mount point (a junction) at `link`, an empty folder made for it; failing that, a directory
// symbolic link. False when the prefix can make neither.
bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target) {
  if (CreateDirectoryW(link.c_str(), nullptr)) {
    HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder != INVALID_HANDLE_VALUE) {
      const std::wstring substitute = L"\\??\\" + target;
      const USHORT substituteBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
      const USHORT printBytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
      std::vector<BYTE> buffer(8 + 8 + substituteBytes + 2 + printBytes + 2);
      auto put16 = [&buffer](size_t at, USHORT value) { memcpy(buffer.data() + at, &value, 2); };
      const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
      memcpy(buffer.data(), &tag, 4);
      put16(4, static_cast<USHORT>(buffer.size() - 8));
      put16(8, 0);
      put16(10, substituteBytes);
      put16(12, static_cast<USHORT>(substituteBytes + 2));
      put16(14, printBytes);
      memcpy(buffer.data() + 16, substitute.data(), substituteBytes);
      memcpy(buffer.data() + 16 + substituteBytes + 2, target.data(), printBytes);
      DWORD returned = 0;
      const BOOL set = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                       nullptr, 0, &returned, nullptr);
      CloseHandle(folder);
      if (set && (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    }
    RemoveDirectoryW(link.c_str());
  }
  // Wine 8 answers both calls without making anything: FSCTL_SET_REPARSE_POINT with ERROR_NOT_SUPPORTED, and
  // CreateSymbolicLinkW with success but no link.
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY)) return false;
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A volatile registry link at `path` (HKEY_LOCAL_MACHINE) to the native key `target` ("\\Registry\\Machine\\...").
bool MakeRegistryLink(const std::wstring& path, const std::wstring& target) {
  HKEY link = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                      KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG set = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.c_str()),
                                  static_cast<DWORD>(target.size() * sizeof(wchar_t)));
  RegCloseKey(link);
  return set == ERROR_SUCCESS;
}

enum class Hostile {
  FolderOutside,
  FolderOnShare,
  FolderInWindows,
  CommandOutside,
  CommandUnquoted,
  CommandNotTheProducts,
  CommandOnShare,
  LibraryOutside,
  KeyOutsideTheProduct,
  KeyThroughWow6432Node,
  KeyThroughNumberedControlSet,
  ClassOfTheSystem,
  WinlogonValue,
  LinkInsideAProductKey,
  FileOfTheSystem,
  UserDocument,
  FileOnShare,
  ShortAlias,
  TrailingDot,
  StreamName,
  ShortcutOutside,
  LinkMidPathBelowInstall,
  RegistryLinkMidPath,
  ServiceOfAnotherProduct,
  MissingVolumeManager,
};

struct HostileCase {
  const char* name;
  Hostile kind;
};

class UninstallerHostileRecord : public testing::TestWithParam<HostileCase> {};

std::wstring WindowsFolder() {
  wchar_t path[MAX_PATH] = L"";
  GetWindowsDirectoryW(path, MAX_PATH);
  return path;
}

// "C:\x" as the administrative share "\\localhost\C$\x".
std::wstring AsShare(const std::wstring& path) { return L"\\\\localhost\\" + path.substr(0, 1) + L"$" + path.substr(2); }

TEST_P(UninstallerHostileRecord, IsRefusedAndTheRunFailsKeepingEntryAndLog) {
  const HostileCase& c = GetParam();
  Installation setup;
  ASSERT_TRUE(setup.Make());
  ScratchFolder outside;
  ScratchFolder journal;
  SetEnvironmentVariableW(L"QS_JOURNAL_DIR", journal.Path().c_str());
  const std::wstring dist = BuiltDistribution();
  const std::wstring victimFolder = outside.Path() + L"Victim";
  ASSERT_TRUE(MakeFolder(victimFolder) && Touch(victimFolder + L"\\precious.txt"));
  const std::wstring id = UniqueName(L"QSUT");
  const std::wstring windowsVictim = WindowsFolder() + L"\\" + id;
  const std::wstring machineVictim = L"SOFTWARE\\Microsoft\\" + id;
  const std::wstring controlVictim = L"SYSTEM\\CurrentControlSet\\Control\\" + id;
  const std::wstring winlogon = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
  std::optional<SavedValue> userinit;
  if (c.kind == Hostile::WinlogonValue) {
    userinit.emplace(winlogon, L"Userinit");
    ASSERT_TRUE(PutText(HKEY_LOCAL_MACHINE, winlogon, L"Userinit", L"C:\\windows\\system32\\userinit.exe,"));
  }
  ASSERT_TRUE(PutText(HKEY_LOCAL_MACHINE, kEntryKey, L"DisplayName", L"Quellsafe 8.0"));
  const std::wstring systemVictim = DriversFolder() + L"\\" + id + L".sys";
  wchar_t documents[MAX_PATH] = L"";
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS | CSIDL_FLAG_CREATE, nullptr, 0, documents), S_OK);
  const std::wstring document = std::wstring(documents) + L"\\" + id + L" letter to keep.txt";
  const std::wstring otherService = L"qsutother" + std::to_wstring(GetCurrentProcessId());
  std::wstring linkMade;

  LogWriter log = setup.Records();
  log.Add(5, kEntryKey, 2);
  switch (c.kind) {
    case Hostile::FolderOutside: log.Add(0, victimFolder); break;
    case Hostile::FolderOnShare: log.Add(0, AsShare(victimFolder)); break;
    case Hostile::FolderInWindows:
      ASSERT_TRUE(MakeFolder(windowsVictim));
      log.Add(0, windowsVictim);
      break;
    case Hostile::CommandOutside:
      ASSERT_TRUE(CopyFileW((dist + L"Program Files\\QSWipeTM.exe").c_str(),
                            (outside.Path() + L"QSWipeTM.exe").c_str(), FALSE));
      log.Add(11, L"\"" + outside.Path() + L"QSWipeTM.exe\" uninstall");
      break;
    case Hostile::CommandUnquoted:
      ASSERT_TRUE(CopyFileW((dist + L"Program Files\\QSWipeTM.exe").c_str(),
                            (setup.install + L"\\QSWipeTM.exe").c_str(), FALSE));
      log.Add(11, setup.install + L"\\QSWipeTM.exe uninstall");
      break;
    case Hostile::CommandNotTheProducts:
      ASSERT_TRUE(CopyFileW((dist + L"Program Files\\QSUpdt.exe").c_str(), (setup.install + L"\\QSUpdt.exe").c_str(),
                            FALSE));
      log.Add(11, L"\"" + setup.install + L"\\QSUpdt.exe\" -remove");
      break;
    case Hostile::CommandOnShare:
      ASSERT_TRUE(CopyFileW((dist + L"Program Files\\insqsbus.exe").c_str(),
                            (outside.Path() + L"insqsbus.exe").c_str(), FALSE));
      log.Add(20, L"\"" + AsShare(outside.Path() + L"insqsbus.exe") + L"\" -u");
      break;
    case Hostile::LibraryOutside:
      ASSERT_TRUE(CopyFileW((TestProgramFolder() + L"RemoveEntryLibrary.dll").c_str(),
                            (outside.Path() + L"qsgpupdt.dll").c_str(), FALSE));
      log.Add(25, outside.Path() + L"qsgpupdt.dll$Remove$" + setup.install + L"\\QSWipeTM.exe");
      break;
    case Hostile::KeyOutsideTheProduct:
      ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, L"Software\\" + id));
      log.Add(5, L"Software\\" + id, 1);
      break;
    case Hostile::KeyThroughWow6432Node:
      ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, machineVictim, KEY_WOW64_32KEY));
      log.Add(5, L"SOFTWARE\\Wow6432Node\\Microsoft\\" + id, 2);
      break;
    case Hostile::KeyThroughNumberedControlSet:
      ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, controlVictim));
      log.Add(5, L"SYSTEM\\ControlSet001\\Control\\" + id, 2);
      break;
    case Hostile::ClassOfTheSystem:
      // A verb of a class: no key of the product, and no container on the way to one.
      ASSERT_TRUE(MakeKey(HKEY_CLASSES_ROOT, id + L"\\shell\\open\\command"));
      log.Add(5, id + L"\\shell\\open", 0);
      break;
    case Hostile::WinlogonValue: log.Add(16, winlogon + L"\\Userinit", 2); break;
    case Hostile::FileOfTheSystem:
      // A driver of another vendor, in the folder where the product's drivers go.
      ASSERT_TRUE(WriteCipherDriver(systemVictim, L"", false));
      log.Add(2, systemVictim);
      break;
    case Hostile::UserDocument:
      ASSERT_TRUE(Touch(document));
      log.Add(2, document);
      break;
    case Hostile::FileOnShare:
      // Even a share path that leads into the shared folder names no file of the installation.
      log.Add(2, AsShare(setup.shared + L"\\other.dll"));
      break;
    case Hostile::ShortAlias: {
      ASSERT_TRUE(Touch(document));
      wchar_t alias[MAX_PATH] = L"";
      ASSERT_GT(GetShortPathNameW(document.c_str(), alias, MAX_PATH), 0u);
      ASSERT_NE(std::wstring(alias), document);
      log.Add(1, alias);
      break;
    }
    case Hostile::TrailingDot:
      ASSERT_TRUE(Touch(document));
      log.Add(2, document + L".");
      break;
    case Hostile::StreamName:
      ASSERT_TRUE(Touch(document));
      log.Add(2, document + L"::$DATA");
      break;
    case Hostile::ShortcutOutside:
      ASSERT_TRUE(Touch(outside.Path() + L"Victim\\Desk.lnk"));
      log.Add(3, outside.Path() + L"Victim\\Desk.lnk");
      break;
    case Hostile::LinkMidPathBelowInstall: {
      // "<install>\Link" leads to the victim folder: a record below it names the victim's files.
      const std::wstring link = setup.install + L"\\Link";
      // Where the prefix cannot make one, the unit test HasLinkBelow.* shows the check through its seam.
      if (!MakeDirectoryLink(link, victimFolder)) GTEST_SKIP() << "no junctions or directory links in this prefix";
      linkMade = link;
      log.Add(2, link + L"\\precious.txt").Add(0, link + L"\\Sub");
      break;
    }
    case Hostile::RegistryLinkMidPath:
      ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, machineVictim + L"\\Precious", KEY_WOW64_64KEY));
      ASSERT_TRUE(MakeRegistryLink(L"SOFTWARE\\Tarvel\\" + id + L"\\Link", L"\\Registry\\Machine\\" + machineVictim));
      ASSERT_TRUE(KeyThere(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\" + id + L"\\Link\\Precious"));
      log.Add(5, L"SOFTWARE\\Tarvel\\" + id + L"\\Link\\Precious", 2)
          .Add(16, L"SOFTWARE\\Tarvel\\" + id + L"\\Link\\Precious\\Value", 2);
      ASSERT_TRUE(PutText(HKEY_LOCAL_MACHINE, machineVictim + L"\\Precious", L"Value", L"kept", REG_SZ, KEY_WOW64_64KEY));
      break;
    case Hostile::ServiceOfAnotherProduct: {
      SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
      ASSERT_NE(manager, nullptr);
      SC_HANDLE made = CreateServiceW(manager, otherService.c_str(), otherService.c_str(), SERVICE_ALL_ACCESS,
                                      SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                      (outside.Path() + L"other.sys").c_str(), nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
      ASSERT_NE(made, nullptr) << GetLastError();
      CloseServiceHandle(made);
      CloseServiceHandle(manager);
      log.Add(10, otherService);
      break;
    }
    case Hostile::MissingVolumeManager:
      // The manager is gone: it cannot say yes, so nothing that its volumes need may go.
      log.Add(24, L"\"" + setup.install + L"\\QS_VE\\Gone\\qsfmgr.exe\" -AllowUninstall");
      break;
    case Hostile::LinkInsideAProductKey: {
      // The product's key holds a registry link to a key of the system: the tree walk must not go through it.
      // The link names the key natively: in the 64-bit view of a 64-bit Windows.
      ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, machineVictim + L"\\Precious", KEY_WOW64_64KEY));
      HKEY link = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\Tarvel\\" + id + L"\\Link").c_str(), 0, nullptr,
                                REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE, KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr,
                                &link, nullptr),
                ERROR_SUCCESS);
      const std::wstring target = L"\\Registry\\Machine\\" + machineVictim;
      RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.c_str()),
                     static_cast<DWORD>(target.size() * sizeof(wchar_t)));
      RegCloseKey(link);
      ASSERT_TRUE(KeyThere(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvel\\" + id + L"\\Link\\Precious"));
      log.Add(5, L"SOFTWARE\\Tarvel\\" + id, 2);
      break;
    }
  }
  ASSERT_TRUE(log.Complete().Write(setup.log));
  Robot robot;
  const int code = RunWatched(setup.Command(L"-S"), robot);
  SetEnvironmentVariableW(L"QS_JOURNAL_DIR", nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(robot.Shown().empty());

  // Nothing outside the installation was touched or run.
  EXPECT_TRUE(FileExists(victimFolder + L"\\precious.txt"));
  EXPECT_EQ(Journal(journal.Path()), "");
  EXPECT_FALSE(FileExists(outside.Path() + L"removed.txt"));
  if (c.kind == Hostile::FolderInWindows) EXPECT_TRUE(FileExists(windowsVictim));
  if (c.kind == Hostile::KeyOutsideTheProduct) EXPECT_TRUE(KeyThere(HKEY_CURRENT_USER, L"Software\\" + id));
  if (c.kind == Hostile::KeyThroughWow6432Node) EXPECT_TRUE(KeyThere(HKEY_LOCAL_MACHINE, machineVictim, KEY_WOW64_32KEY));
  if (c.kind == Hostile::KeyThroughNumberedControlSet) EXPECT_TRUE(KeyThere(HKEY_LOCAL_MACHINE, controlVictim));
  if (c.kind == Hostile::ClassOfTheSystem) EXPECT_TRUE(KeyThere(HKEY_CLASSES_ROOT, id + L"\\shell\\open\\command"));
  if (c.kind == Hostile::LinkInsideAProductKey)
    EXPECT_TRUE(KeyThere(HKEY_LOCAL_MACHINE, machineVictim + L"\\Precious", KEY_WOW64_64KEY));
  if (c.kind == Hostile::WinlogonValue)
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, winlogon, L"Userinit"), L"C:\\windows\\system32\\userinit.exe,");
  if (c.kind == Hostile::FileOfTheSystem) EXPECT_TRUE(FileExists(systemVictim));
  if (c.kind == Hostile::FileOnShare) EXPECT_TRUE(FileExists(setup.shared + L"\\other.dll"));
  for (Hostile documentKind : {Hostile::UserDocument, Hostile::ShortAlias, Hostile::TrailingDot, Hostile::StreamName})
    if (c.kind == documentKind) EXPECT_TRUE(FileExists(document));
  if (c.kind == Hostile::ShortcutOutside) EXPECT_TRUE(FileExists(outside.Path() + L"Victim\\Desk.lnk"));
  if (c.kind == Hostile::RegistryLinkMidPath) {
    EXPECT_TRUE(KeyThere(HKEY_LOCAL_MACHINE, machineVictim + L"\\Precious", KEY_WOW64_64KEY));
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, machineVictim + L"\\Precious", L"Value", KEY_WOW64_64KEY), L"kept");
  }
  if (c.kind == Hostile::ServiceOfAnotherProduct) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE kept = manager ? OpenServiceW(manager, otherService.c_str(), DELETE) : nullptr;
    EXPECT_NE(kept, nullptr);
    if (kept) {
      DeleteService(kept);
      CloseServiceHandle(kept);
    }
    if (manager) CloseServiceHandle(manager);
  }
  // Undoing failed: the entry and the log stay for another removal; the rest went (a volume manager that cannot
  // be asked stops the removal before anything is undone).
  EXPECT_TRUE(KeyThere(HKEY_LOCAL_MACHINE, kEntryKey));
  if (c.kind == Hostile::MissingVolumeManager) {
    setup.ExpectUntouched();
  } else {
    setup.ExpectLogKept();
  }
  if (!linkMade.empty()) RemoveDirectoryW(linkMade.c_str());
  DeleteFileW(document.c_str());
  DeleteFileW(systemVictim.c_str());

  RemoveDirectoryW(windowsVictim.c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + id).c_str());
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, machineVictim.c_str(), KEY_WOW64_32KEY, 0);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (machineVictim + L"\\Precious").c_str(), KEY_WOW64_64KEY, 0);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, machineVictim.c_str(), KEY_WOW64_64KEY, 0);
  HKEY tarvel = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\Tarvel\\" + id).c_str(), REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS,
                    &tarvel) == ERROR_SUCCESS) {
    RegCloseKey(tarvel);
    // The link key itself goes only through the native call on a key opened as the link.
    using NtDeleteKeyFn = LONG(WINAPI*)(HANDLE);
    auto ntDeleteKey = reinterpret_cast<NtDeleteKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    HKEY linkKey = nullptr;
    if (ntDeleteKey && RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\Tarvel\\" + id + L"\\Link").c_str(),
                                     REG_OPTION_OPEN_LINK, DELETE, &linkKey) == ERROR_SUCCESS) {
      ntDeleteKey(linkKey);
      RegCloseKey(linkKey);
    }
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\Tarvel\\" + id).c_str());
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, controlVictim.c_str());
  RegDeleteTreeW(HKEY_CLASSES_ROOT, id.c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kEntryKey);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UninstallerHostileRecord,
    testing::Values(HostileCase{"FolderOutside", Hostile::FolderOutside},
                    HostileCase{"FolderOnShare", Hostile::FolderOnShare},
                    HostileCase{"FolderInWindows", Hostile::FolderInWindows},
                    HostileCase{"CommandOutside", Hostile::CommandOutside},
                    HostileCase{"CommandUnquoted", Hostile::CommandUnquoted},
                    HostileCase{"CommandNotTheProducts", Hostile::CommandNotTheProducts},
                    HostileCase{"CommandOnShare", Hostile::CommandOnShare},
                    HostileCase{"LibraryOutside", Hostile::LibraryOutside},
                    HostileCase{"KeyOutsideTheProduct", Hostile::KeyOutsideTheProduct},
                    HostileCase{"KeyThroughWow6432Node", Hostile::KeyThroughWow6432Node},
                    HostileCase{"KeyThroughNumberedControlSet", Hostile::KeyThroughNumberedControlSet},
                    HostileCase{"ClassOfTheSystem", Hostile::ClassOfTheSystem},
                    HostileCase{"WinlogonValue", Hostile::WinlogonValue},
                    HostileCase{"LinkInsideAProductKey", Hostile::LinkInsideAProductKey},
                    HostileCase{"FileOfTheSystem", Hostile::FileOfTheSystem},
                    HostileCase{"UserDocument", Hostile::UserDocument},
                    HostileCase{"FileOnShare", Hostile::FileOnShare},
                    HostileCase{"ShortAlias", Hostile::ShortAlias},
                    HostileCase{"TrailingDot", Hostile::TrailingDot},
                    HostileCase{"StreamName", Hostile::StreamName},
                    HostileCase{"ShortcutOutside", Hostile::ShortcutOutside},
                    HostileCase{"LinkMidPathBelowInstall", Hostile::LinkMidPathBelowInstall},
                    HostileCase{"RegistryLinkMidPath", Hostile::RegistryLinkMidPath},
                    HostileCase{"ServiceOfAnotherProduct", Hostile::ServiceOfAnotherProduct},
                    HostileCase{"MissingVolumeManager", Hostile::MissingVolumeManager}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// A log that a standard user could have edited is refused as a whole, before anything is undone. (Wine keeps a
// file's access list as its Unix mode here: "everyone" can be granted write, "users" cannot; the judgement of every
// kind of entry is tested on its own in the unit tests.)
TEST(Uninstaller, LogOthersCanWriteIsRefused) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  ASSERT_TRUE(setup.Records().Complete().Write(setup.log));
  for (const wchar_t* writable : {L"D:(A;;FA;;;BA)(A;;FA;;;WD)", L"D:(A;;FA;;;BA)(A;;FRFW;;;WD)"}) {
    SCOPED_TRACE(testing::Message() << writable);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(writable, SDDL_REVISION_1, &descriptor, nullptr));
    PACL list = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
    std::wstring path = setup.log;
    ASSERT_EQ(SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    list, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    LocalFree(descriptor);
    for (const wchar_t* switches : {L"-S", L""}) {
      Robot robot;
      robot.AnswerWith(L"", IDOK);
      EXPECT_EQ(RunWatched(setup.Command(switches), robot), 0);
      if (switches[0]) {
        EXPECT_TRUE(robot.Shown().empty());
      } else {
        ASSERT_EQ(robot.Shown().size(), 1u);
        EXPECT_EQ(robot.Shown()[0].text.rfind(L"The uninstall log\n" + setup.log + L"\nis not protected", 0), 0u)
            << robot.Shown()[0].text.c_str();
      }
      setup.ExpectUntouched();
    }
  }
}

// ---- The 64-bit side ----


bool SystemFileThere(const std::wstring& path, bool native) {
  PVOID old = nullptr;
  const bool off = native && Wow64DisableWow64FsRedirection(&old);
  const bool there = FileExists(path);
  if (off) Wow64RevertWow64FsRedirection(old);
  return there;
}

TEST(Uninstaller, RecordsOfThe64BitSideReachTheNativeSystemFolder) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  // A cipher driver in the drivers folder: a name the product puts there, as its header says.
  const std::wstring base = L"qsut" + std::to_wstring(GetCurrentProcessId());
  const std::wstring file = DriversFolder() + L"\\" + base + L".sys";
  ASSERT_TRUE(WriteCipherDriver(file, base, true));
  ASSERT_TRUE(WriteCipherDriver(file, base, false));  // the same file on a 32-bit Windows
  ASSERT_TRUE(setup.Records().Add(0x80000002, file).Complete().Write(setup.log));
  Robot robot;
  EXPECT_EQ(RunWatched(setup.Command(L"-S"), robot), 1);
  EXPECT_FALSE(SystemFileThere(file, true));
  // The 32-bit program's system folder of a 64-bit Windows is another folder, and its file stays.
  EXPECT_EQ(SystemFileThere(file, false), RunsUnderWow64());
  DeleteFileW(file.c_str());
}

// ---- Logs of every shape ----

TEST(Uninstaller, TextThatMayHaveBeenCutIsNotFollowed) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  // A file whose path is as long as a record text can be; the record names a longer path that starts with it,
  // which the log cuts to exactly this file's path.
  std::wstring victim = setup.root + L"v";
  victim += std::wstring(259 - victim.size(), L'x');
  ASSERT_EQ(victim.size(), 259u);
  ASSERT_TRUE(Touch(victim));
  ASSERT_TRUE(setup.Records().Add(2, victim + L"-longer-name.dll").Complete().Write(setup.log));
  Robot robot;
  EXPECT_EQ(RunWatched(setup.Command(L"-S"), robot), 0);
  EXPECT_TRUE(FileExists(victim));
  setup.ExpectLogKept();
}

TEST(Uninstaller, LogOfTheEarlierBinaryFormatIsUndoneToo) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  // Records of kind, value, text length and ANSI text, without a header.
  std::vector<BYTE> bytes;
  auto add = [&bytes](DWORD kind, const std::wstring& text) {
    char narrow[MAX_PATH] = {};
    const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow, MAX_PATH, nullptr, nullptr);
    const DWORD header[3] = {kind, 0, static_cast<DWORD>(length)};
    bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(header), reinterpret_cast<const BYTE*>(header + 3));
    bytes.insert(bytes.end(), narrow, narrow + length);
  };
  add(6, L"Quellsafe 7.0");
  add(0, setup.install);
  add(2, setup.copied);
  add(3, setup.shortcut);
  ASSERT_TRUE(WriteWholeFile(setup.log, bytes.data(), bytes.size()));
  Robot robot;
  EXPECT_EQ(RunWatched(setup.Command(L"-S"), robot), 1);
  for (const std::wstring& gone : {setup.install, setup.copied, setup.shortcut})
    EXPECT_FALSE(FileExists(gone)) << gone.c_str();
  EXPECT_TRUE(FileExists(setup.neighbour));
}

TEST(Uninstaller, UnderWindows98TheNarrowCallsDoTheSame) {
  Installation setup;
  ASSERT_TRUE(setup.Make());
  ASSERT_TRUE(setup.Records().Complete().Write(setup.log));
  SetWineVersionFor(L"QSUnInstall.exe", L"win98");
  Robot robot;
  const int code = RunWatched(setup.Command(L"-S"), robot);
  SetWineVersionFor(L"QSUnInstall.exe", L"");
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(robot.Shown().empty());
  setup.ExpectRemoved();
}

}  // namespace
