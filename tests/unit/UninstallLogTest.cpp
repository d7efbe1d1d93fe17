// The uninstall log: the bytes it writes, how it reads its two formats, its messages, the atomic
// rewrite, and malformed files of every kind.
#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Robot.h"
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "app/SetupApp.h"
#include "app/StartUp.h"
#include "log/LogRecordLine.h"
#include "log/RunningLogPlace.h"
#include "log/UIFileV2.h"
#include "log/UninstallLog.h"
#include "log/records/ServiceRecords.h"
#include "foundation/FileTimeText.h"
#include "foundation/OsVersion.h"
#include "platform/LogTrust.h"

namespace {

using Bytes = std::vector<BYTE>;
using Message = std::pair<std::wstring, std::wstring>;  // text, caption

std::vector<Message> g_messages;
FILETIME g_now{};

void RecordMessage(const wchar_t* text, const wchar_t* caption) { g_messages.emplace_back(text, caption); }
void FixedClock(FILETIME* utc) { *utc = g_now; }

FILETIME TimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0) {
  SYSTEMTIME time{};
  time.wYear = year, time.wMonth = month, time.wDay = day, time.wHour = hour, time.wMinute = minute,
  time.wSecond = second;
  FILETIME result{};
  SystemTimeToFileTime(&time, &result);
  return result;
}

std::wstring TimeText(const FILETIME& time) {
  wchar_t text[MAX_PATH];
  EXPECT_TRUE(FormatFileTimeText(time, text, MAX_PATH));
  return text;
}

void WriteBytes(const std::wstring& path, const Bytes& bytes) {
  ASSERT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
}

Bytes TextLog(const std::wstring& text) {
  Bytes bytes = {0xFF, 0xFE};
  for (wchar_t c : text) bytes.insert(bytes.end(), {static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8)});
  return bytes;
}

// One version-0 record: kind, value, text length in bytes, the text bytes.
void AppendVersion0(Bytes& bytes, DWORD kind, DWORD value, const std::string& text, bool terminator = true) {
  const DWORD length = static_cast<DWORD>(text.size() + (terminator ? 1 : 0));
  for (DWORD field : {kind, value, length})
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(field >> (8 * i)));
  bytes.insert(bytes.end(), text.begin(), text.end());
  if (terminator) bytes.push_back(0);
}

class UninstallLogTest : public testing::Test {
 protected:
  void SetUp() override {
    savedState_ = g_setup;
    savedSeams_ = ActiveUninstallLogSeams();
    g_setup = SetupState{};
    g_setup.app = &app_;
    log_ = folder_.Path() + L"UnInstall.log";
    SetLogPath(log_.c_str());
    g_messages.clear();
    g_now = TimeOf(2026, 3, 12, 22, 15, 7);
    ActiveUninstallLogSeams().showMessage = RecordMessage;
    ActiveUninstallLogSeams().currentTime = FixedClock;
  }
  void TearDown() override {
    ActiveUninstallLogSeams() = savedSeams_;
    g_setup = savedState_;
  }

  // The log's text after its mark; fails the test when the file is not a text log.
  std::wstring LogText() const {
    const Bytes bytes = ReadWholeFile(log_);
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.size() % 2, 0u);
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
      ADD_FAILURE() << "no UTF-16 mark";
      return L"";
    }
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  }
  std::wstring NowLine() const { return L"C 0 " + TimeText(g_now) + L"\r\n"; }

  ScratchFolder folder_;
  CSetupApp app_{L"C:\\dist\\setup.exe"};
  std::wstring log_;
  SetupState savedState_;
  UninstallLogSeams savedSeams_;
};

TEST_F(UninstallLogTest, MissingLogIsCreatedWithMarkTimeLineAndRecord) {
  ASSERT_FALSE(FileExists(log_));
  ASSERT_TRUE(LogAddRecord(kLogKindFolderCreated, L"C:\\Program Files\\Tarvel\\Quellsafe\\", 0));
  const std::wstring expected = NowLine() + L"0 0 C:\\Program Files\\Tarvel\\Quellsafe\\\r\n";
  EXPECT_EQ(ReadWholeFile(log_), TextLog(expected));
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(UninstallLogTest, LookUpsOpenForWritingButNamedReadersOnlyRead) {
  EXPECT_FALSE(LogFindRecord(kLogKindText, nullptr, nullptr, true));
  EXPECT_TRUE(FileExists(log_));
  EXPECT_TRUE(ReadWholeFile(log_).empty());
  wchar_t text[MAX_PATH] = L"old";
  DWORD value = 7;
  EXPECT_FALSE(LogReadRecord(kLogKindProgramGroup, text, MAX_PATH, &value, true, false));
  EXPECT_FALSE(LogFindText(L"ZeroSuccess", &value));
  EXPECT_EQ(value, 7u);
  EXPECT_TRUE(g_messages.empty());

  const std::wstring other = folder_.Path() + L"Other.log";
  EXPECT_EQ(LogReadPreviousVersion(other.c_str(), text, MAX_PATH), 0u);
  EXPECT_STREQ(text, L"");
  EXPECT_FALSE(LogReadProgramGroup(other.c_str(), text, MAX_PATH));
  EXPECT_FALSE(FileExists(other));
  const Message opening{L"File '" + other + L"'", L"Error in opening file"};
  EXPECT_EQ(g_messages, (std::vector<Message>{opening, opening}));
}

TEST_F(UninstallLogTest, AbsentOrOverlongPathIsReported) {
  struct PathCase {
    std::wstring path;
    const wchar_t* message;  // nullptr: no path message
  } cases[] = {
      {L"", L"File name is undefined"},
      {L"C:\\" + std::wstring(256, L'a'), nullptr},  // 259 characters: accepted
      {L"C:\\" + std::wstring(257, L'a'), L"File name is invalid"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path.size());
    g_messages.clear();
    UIFile_V2 log(c.path.c_str(), false, false);
    EXPECT_TRUE(log.Failed());  // the 259-character one fails only to open, silently here
    if (c.message) {
      EXPECT_EQ(g_messages, (std::vector<Message>{{c.message, L"UnIstall error"}}));
    } else {
      EXPECT_TRUE(g_messages.empty());
    }
  }
  // Without an application object the log has no path.
  g_messages.clear();
  g_setup.app = nullptr;
  EXPECT_FALSE(LogAddRecord(kLogKindShortcut, L"x", 0));
  EXPECT_EQ(g_messages, (std::vector<Message>{{L"File name is undefined", L"UnIstall error"}}));
}

TEST_F(UninstallLogTest, SkipIfPresentComparesKindTextAndValue) {
  ASSERT_TRUE(LogAddRecord(kLogKindRegistryKey, L"SOFTWARE\\Tarvel", 2));
  ASSERT_TRUE(LogAddRecord(kLogKindRegistryKey, L"SOFTWARE\\Tarvel", 2));  // present: skipped
  ASSERT_TRUE(LogAddRecord(kLogKindRegistryKey, L"SOFTWARE\\Tarvel", 1));  // other value
  ASSERT_TRUE(LogAddRecord(kLogKindRegistryValue, L"SOFTWARE\\Tarvel", 2));  // other kind
  ASSERT_TRUE(LogAddRecord(kLogKindRegistryKey, L"SOFTWARE\\tarvel", 2));  // other text
  ASSERT_TRUE(LogAddRecord(kLogKindRegistryKey, L"SOFTWARE\\Tarvel", 2, false));  // asked to add anyway
  EXPECT_EQ(LogText(), NowLine() +
                           L"5 2 SOFTWARE\\Tarvel\r\n5 1 SOFTWARE\\Tarvel\r\n10 2 SOFTWARE\\Tarvel\r\n"
                           L"5 2 SOFTWARE\\tarvel\r\n5 2 SOFTWARE\\Tarvel\r\n");
}

// What is written for a record, and what reads back from that line.
TEST_F(UninstallLogTest, RecordLinesRoundTrip) {
  const std::wstring longText(300, L'L');
  struct RoundTrip {
    DWORD kind;
    DWORD value;
    std::wstring text;
    std::wstring line;      // as written, without CR LF
    std::wstring readBack;  // text as read
    bool findsItself = true;
  } cases[] = {
      {kLogKindRegistryKey | kLogKind64BitSide, 2, L"SOFTWARE\\Tarvel", L"80000005 2 SOFTWARE\\Tarvel",
       L"SOFTWARE\\Tarvel"},
      {kLogKindFolderFailed, 0xB7, L"LFCreateDirectory( C:\\x ), errNum 183",
       L"17 B7 LFCreateDirectory( C:\\x ), errNum 183", L"LFCreateDirectory( C:\\x ), errNum 183"},
      {kLogKindInputFilters, 0, L"", L"9 0 ", L""},
      {kLogKindShortcut, 0xFFFFFFFF, L"in  side  blanks ", L"3 FFFFFFFF in  side  blanks ", L"in  side  blanks "},
      // Leading blanks merge with the separator: they cannot survive the format.
      {kLogKindProgramGroup, 0, L"  lead", L"7 0   lead", L"lead", false},
      {kLogKindUninstallCommand, 0, longText, L"B 0 " + longText.substr(0, 259), longText.substr(0, 259)},
      // A line end cuts the text: the rest cannot become a record line of its own.
      {kLogKindRegistryKey, 0, L"SOFTWARE\\A\r\n5 0 B", L"5 0 SOFTWARE\\A", L"SOFTWARE\\A"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.line);
    DeleteFileW(log_.c_str());
    ASSERT_TRUE(LogAddRecord(c.kind, c.text.c_str(), c.value, false));
    EXPECT_EQ(LogText(), NowLine() + c.line + L"\r\n");
    wchar_t text[MAX_PATH] = L"?";
    DWORD value = 0;
    ASSERT_TRUE(LogReadRecord(c.kind, text, MAX_PATH, &value, true, true));
    EXPECT_EQ(text, c.readBack);
    EXPECT_EQ(value, c.value);
    // Adding the same record again with the skip finds it: no second line.
    EXPECT_EQ(LogFindRecord(c.kind, c.text.c_str(), &c.value, true), c.findsItself);
    if (!c.findsItself) continue;
    ASSERT_TRUE(LogAddRecord(c.kind, c.text.c_str(), c.value, true));
    EXPECT_EQ(LogText(), NowLine() + c.line + L"\r\n");
  }
  EXPECT_TRUE(g_messages.empty());
}

// Lines as another program or an older setup may have left them.
TEST_F(UninstallLogTest, TextLinesAreSplitAtTheFirstTwoRunsOfBlanks) {
  struct LineCase {
    const wchar_t* content;
    bool found;  // a kind 3 record is read
    DWORD value;
    const wchar_t* text;
    int malformed;  // "Error in reading log file" messages
  } cases[] = {
      {L"3 0 a\r\n", true, 0, L"a", 0},
      {L"3   1   a  b \r\n", true, 1, L"a  b ", 0},
      {L"3 0 \r\n", true, 0, L"", 0},
      {L"3 0\r\n", false, 0, L"", 1},  // no blank after the value
      {L"3\r\n", false, 0, L"", 1},
      {L" 3 0 a\r\n", false, 0, L"", 1},  // no kind before the first blank
      {L"zz 0 a\r\n3 0 b\r\n", true, 0, L"b", 1},  // the bad line is skipped
      {L"0x3 0x1F t\n", true, 0x1F, L"t", 0},
      {L"3 0 first\r\r\n\n3 2 last", true, 2, L"last", 0},  // empty lines, CR and LF ends, no final end
      {L"3 0 a\r\n3 0\r\nq\r\n", true, 0, L"a", 2},
      {L"100000003 0 a\r\n", false, 0, L"", 1},  // more than 32 bits: no wrap to kind 3
      {L"3 100000000 a\r\n", false, 0, L"", 1},
      {L"000000003 0 a\r\n", true, 0, L"a", 0},  // leading zeros are no digits of the number
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    WriteBytes(log_, TextLog(c.content));
    g_messages.clear();
    wchar_t text[MAX_PATH] = L"";
    DWORD value = 99;
    EXPECT_EQ(LogReadRecord(kLogKindShortcut, text, MAX_PATH, &value, true, false), c.found);
    if (c.found) {
      EXPECT_STREQ(text, c.text);
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(g_messages, std::vector<Message>(c.malformed, {L"Error in reading log file", L"QSInstall"}));
  }
}

// Whatever the folder lets others do, the log is changed only by administrators and the system.
TEST_F(UninstallLogTest, LogCarriesItsOwnAccessList) {
  // Everyone may change what the folder holds, as in an install folder such as "C:\Quellsafe".
  std::wstring folder = folder_.Path();
  folder.pop_back();
  PSECURITY_DESCRIPTOR open = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open,
                                                                   nullptr));
  PACL openList = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorDacl(open, &present, &openList, &defaulted));
  ASSERT_EQ(SetNamedSecurityInfoW(folder.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  openList, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(open);

  ASSERT_TRUE(LogAddRecord(kLogKindShortcut, L"C:\\x.lnk", 0));
  EXPECT_TRUE(IsLogProtected(HoldLogFile(log_.c_str()).Get()));
  ASSERT_TRUE(LogAddRecord(kLogKindShortcut, L"C:\\y.lnk", 0));  // rewritten: still its own list
  EXPECT_TRUE(IsLogProtected(HoldLogFile(log_.c_str()).Get()));

  // A log that everyone can write is not protected.
  PSECURITY_DESCRIPTOR weak = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;BA)(A;;FRFW;;;WD)", SDDL_REVISION_1,
                                                                   &weak, nullptr));
  PACL weakList = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(weak, &present, &weakList, &defaulted));
  ASSERT_EQ(SetNamedSecurityInfoW(log_.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  weakList, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(weak);
  EXPECT_FALSE(IsLogProtected(HoldLogFile(log_.c_str()).Get()));
}

// The uninstaller deletes only services the installation created: one that was there is recorded as such, and a
// repeated run that finds the service it created does not turn it into someone else's.
TEST_F(UninstallLogTest, ServiceRecordsSayWhetherTheInstallationCreatedTheService) {
  ASSERT_TRUE(LogServiceRecord(L"QSSWAP", true, false));
  ASSERT_TRUE(LogServiceRecord(L"QSSWAP", false, false));
  ASSERT_TRUE(LogServiceRecord(L"fsh", false, true));
  const std::wstring text = LogText();
  EXPECT_NE(text.find(L"\r\nA 0 QSSWAP\r\n"), std::wstring::npos) << text.c_str();
  EXPECT_EQ(text.find(L"A 1 QSSWAP"), std::wstring::npos) << text.c_str();
  EXPECT_NE(text.find(L"\r\n8000000A 1 fsh\r\n"), std::wstring::npos) << text.c_str();
}

// An unattended run shows no window for a damaged line: nobody would answer it.
TEST_F(UninstallLogTest, SilentRunShowsNoReadError) {
  app_.silent = true;
  WriteBytes(log_, TextLog(L"zz 0 a\r\n3 0 b\r\n"));
  wchar_t text[MAX_PATH] = L"";
  DWORD value = 0;
  EXPECT_TRUE(LogReadRecord(kLogKindShortcut, text, MAX_PATH, &value, true, false));
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(UninstallLogTest, FirstOrLastRecordOfAKindAndCutToCapacity) {
  ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, L"Quellsafe 7.5", 0));
  ASSERT_TRUE(LogAddRecord(kLogKindPreviousVersion, L"Quellsafe 8.0", 0));
  ASSERT_TRUE(LogAddRecord(kLogKindProgramGroup, L"", 0));
  wchar_t text[8];
  DWORD value = 0;
  ASSERT_TRUE(LogReadRecord(kLogKindPreviousVersion, text, 8, &value, true, true));
  EXPECT_STREQ(text, L"Quellsa");
  wchar_t full[MAX_PATH];
  EXPECT_EQ(LogReadPreviousVersion(log_.c_str(), full, MAX_PATH), 13u);
  EXPECT_STREQ(full, L"Quellsafe 8.0");
  // The last program-group record is empty: no group.
  EXPECT_FALSE(LogReadProgramGroup(log_.c_str(), full, MAX_PATH));
  ASSERT_TRUE(LogAddRecord(kLogKindProgramGroup, L"Quellsafe", 0));
  EXPECT_TRUE(LogReadProgramGroup(log_.c_str(), full, MAX_PATH));
  EXPECT_STREQ(full, L"Quellsafe");
}

TEST_F(UninstallLogTest, TextLookUpMatchesOnlyTheExactText) {
  ASSERT_TRUE(LogAddText(L"ZeroSuccess", 1));
  DWORD value = 0;
  EXPECT_TRUE(LogFindText(L"ZeroSuccess", &value));
  EXPECT_EQ(value, 1u);
  for (const wchar_t* other : {L"ZeroSucces", L"ZeroSuccessX", L"zerosuccess", L"ZeroSuccess ", L""}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(LogFindText(other, &value));
  }
  const DWORD one = 1, two = 2;
  EXPECT_TRUE(LogFindRecord(kLogKindText, L"ZeroSuccess", &one, false));
  EXPECT_FALSE(LogFindRecord(kLogKindText, L"ZeroSuccess", &two, false));
  EXPECT_FALSE(LogFindRecord(kLogKindText | kLogKind64BitSide, L"ZeroSuccess", nullptr, false));
}

TEST_F(UninstallLogTest, OneTimeLinePerMinute) {
  const FILETIME first = g_now;
  ASSERT_TRUE(LogAddRecord(kLogKindShortcut, L"a", 0));
  g_now = TimeOf(2026, 3, 12, 22, 15, 59);
  ASSERT_TRUE(LogAddRecord(kLogKindShortcut, L"b", 0));
  g_now = TimeOf(2026, 3, 12, 22, 16, 0);
  ASSERT_TRUE(LogAddRecord(kLogKindShortcut, L"c", 0));
  // Back in a minute already noted: no new line either.
  g_now = first;
  ASSERT_TRUE(LogAddRecord(kLogKindShortcut, L"d", 0));
  EXPECT_EQ(LogText(), L"C 0 " + TimeText(first) + L"\r\n3 0 a\r\n3 0 b\r\nC 0 " +
                           TimeText(TimeOf(2026, 3, 12, 22, 16, 0)) + L"\r\n3 0 c\r\n3 0 d\r\n");
}

class Version0Log : public UninstallLogTest {
 protected:
  void WriteVersion0(const Bytes& bytes) {
    WriteBytes(log_, bytes);
    HANDLE file = CreateFileW(log_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, &created_, nullptr, &modified_));
    // Not every file system keeps a creation time of its own (under Wine it follows other times):
    // the section holds what the file reports.
    ASSERT_TRUE(GetFileTime(file, &created_, nullptr, &modified_));
    CloseHandle(file);
  }
  std::wstring SectionHead() const {
    return L"C 0 Start of version 1 section\r\nC 0 Created  " + TimeText(created_) + L"\r\nC 0 Modified " +
           TimeText(modified_) + L"\r\n";
  }
  FILETIME created_ = TimeOf(2009, 5, 4, 8, 30);
  FILETIME modified_ = TimeOf(2010, 11, 20, 17, 45);
};

TEST_F(Version0Log, IsReadAndConvertedOnceOnTheFirstAdd) {
  Bytes bytes;
  AppendVersion0(bytes, kLogKindRegistryKey, 2, "SOFTWARE\\Tarvel");
  AppendVersion0(bytes, kLogKindSharedFile, 0, "C:\\WINDOWS\\qsshared.dll");
  AppendVersion0(bytes, kLogKindRegistryKey, 2, "SOFTWARE\\Tarvel");  // a duplicate
  AppendVersion0(bytes, kLogKindInputFilters, 0, "", false);          // no text bytes at all
  AppendVersion0(bytes, kLogKindPreviousVersion, 0, "Quellsafe 7.5", false);  // text without its zero
  WriteVersion0(bytes);

  // Read as it is.
  EXPECT_TRUE(LogFindRecord(kLogKindSharedFile, L"C:\\WINDOWS\\qsshared.dll", nullptr, true));
  wchar_t text[MAX_PATH];
  EXPECT_EQ(LogReadPreviousVersion(log_.c_str(), text, MAX_PATH), 13u);
  EXPECT_STREQ(text, L"Quellsafe 7.5");
  EXPECT_EQ(ReadWholeFile(log_), bytes);  // looking changes nothing

  // A record that is already there is found without converting the file.
  ASSERT_TRUE(LogAddRecord(kLogKindRegistryKey, L"SOFTWARE\\Tarvel", 2));
  EXPECT_EQ(ReadWholeFile(log_), bytes);

  ASSERT_TRUE(LogAddRecord(kLogKindShortcut, L"C:\\Quellsafe.lnk", 0));
  const std::wstring converted = SectionHead() +
                                 L"5 2 SOFTWARE\\Tarvel\r\n1 0 C:\\WINDOWS\\qsshared.dll\r\n9 0 \r\n"
                                 L"6 0 Quellsafe 7.5\r\nC 0 End of version 1 section\r\n" +
                                 NowLine();
  EXPECT_EQ(LogText(), converted + L"3 0 C:\\Quellsafe.lnk\r\n");
  ASSERT_TRUE(LogAddRecord(kLogKindShortcut, L"C:\\Other.lnk", 0));
  EXPECT_EQ(LogText(), converted + L"3 0 C:\\Quellsafe.lnk\r\n3 0 C:\\Other.lnk\r\n");

  // The two labels keep their blanks inside the text.
  DWORD value = 5;
  EXPECT_TRUE(LogFindText((L"Created  " + TimeText(created_)).c_str(), &value));
  EXPECT_EQ(value, 0u);
  EXPECT_TRUE(LogFindText((L"Modified " + TimeText(modified_)).c_str(), &value));
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(Version0Log, ReadErrorsAreReportedAndEndTheRecords) {
  Bytes good;
  AppendVersion0(good, kLogKindSharedFile, 0, "C:\\kept.dll");
  struct BadCase {
    const char* name;
    Bytes tail;
    DWORD error;
  } cases[] = {
      {"short_header", {1, 0, 0, 0, 0}, ERROR_HANDLE_EOF},
      {"text_length_260", {3, 0, 0, 0, 0, 0, 0, 0, 4, 1, 0, 0, 'a'}, ERROR_INVALID_DATA},
      {"short_text", {3, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'a', 'b'}, ERROR_HANDLE_EOF},
      // Converted as it is, the text would add a registry-key record of its own ("5 0 B").
      {"line_end_in_text", {3, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'A', '\r', '\n', '5', ' ', '0', ' ', 'B', 0},
       ERROR_INVALID_DATA},
      // Converted, it would name "C:\\x" instead.
      {"leading_blank", {0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, ' ', 'C', ':', '\\', 'x', 0}, ERROR_INVALID_DATA},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good;
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    WriteVersion0(bytes);
    g_messages.clear();
    EXPECT_TRUE(LogFindRecord(kLogKindSharedFile, L"C:\\kept.dll", nullptr, true));
    EXPECT_FALSE(LogFindRecord(kLogKindShortcut, nullptr, nullptr, true));
    ASSERT_EQ(g_messages.size(), 1u);  // one message per operation
    const std::wstring start = L"Error in reading log file, err code " + std::to_wstring(c.error) + L",\nName '" +
                               log_ + L"', handle ";
    EXPECT_EQ(g_messages[0].first.substr(0, start.size()), start);
    EXPECT_GT(g_messages[0].first.size(), start.size());
    EXPECT_EQ(g_messages[0].second, L"QSInstall");

    // Converting keeps the records read before the error and reports it once.
    g_messages.clear();
    ASSERT_TRUE(LogAddRecord(kLogKindShortcut, L"x", 0));
    EXPECT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(LogText(), SectionHead() + L"1 0 C:\\kept.dll\r\nC 0 End of version 1 section\r\n" + NowLine() +
                             L"3 0 x\r\n");
  }
}

// A write that fails part way leaves the old log exactly as it was and no temporary file behind.
TEST_F(UninstallLogTest, FailedWriteKeepsTheOldLogWhole) {
  for (bool version0 : {false, true}) {
    Bytes old;
    if (version0) {
      AppendVersion0(old, kLogKindSharedFile, 0, "C:\\a.dll");
    } else {
      old = TextLog(L"C 0 note\r\n1 0 C:\\a.dll\r\n");
    }
    for (LONGLONG limit : {0LL, 1LL, 7LL, 60LL}) {
      SCOPED_TRACE(testing::Message() << "version0 " << version0 << " limit " << limit);
      WriteBytes(log_, old);
      ActiveUninstallLogSeams().failWriteAfterBytes = limit;
      EXPECT_FALSE(LogAddRecord(kLogKindShortcut, L"C:\\Quellsafe.lnk", 0));
      EXPECT_EQ(ReadWholeFile(log_), old);
      WIN32_FIND_DATAW data;
      HANDLE find = FindFirstFileW((folder_.Path() + L"*.tmp").c_str(), &data);
      EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "left behind";
      if (find != INVALID_HANDLE_VALUE) FindClose(find);
    }
    ActiveUninstallLogSeams().failWriteAfterBytes = -1;
    EXPECT_TRUE(LogAddRecord(kLogKindShortcut, L"C:\\Quellsafe.lnk", 0));
    EXPECT_TRUE(LogFindRecord(kLogKindSharedFile, L"C:\\a.dll", nullptr, true));
    EXPECT_TRUE(LogFindRecord(kLogKindShortcut, L"C:\\Quellsafe.lnk", nullptr, true));
  }
  EXPECT_TRUE(g_messages.empty());
}

// A damaged text log keeps what it had when a record is added.
TEST_F(UninstallLogTest, DamagedTextLogIsMendedNotLost) {
  struct DamageCase {
    Bytes bytes;
    std::wstring after;  // text after adding "3 0 x"
  } cases[] = {
      {TextLog(L"1 0 a"), L"1 0 a\r\n" + NowLine() + L"3 0 x\r\n"},                    // no last line end
      {[] { Bytes b = TextLog(L"1 0 a\r\n"); b.push_back('!'); return b; }(), L"1 0 a\r\n" + NowLine() + L"3 0 x\r\n"},
      {TextLog(L""), NowLine() + L"3 0 x\r\n"},
  };
  for (const DamageCase& c : cases) {
    WriteBytes(log_, c.bytes);
    ASSERT_TRUE(LogAddRecord(kLogKindShortcut, L"x", 0));
    EXPECT_EQ(LogText(), c.after);
  }
}

// Many generated malformed logs of both formats: every operation ends, shows only the documented
// messages, and an add always leaves a readable text log that holds the new record.
TEST_F(UninstallLogTest, MalformedLogsFuzz) {
  std::mt19937 random(0x51A7E);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const wchar_t* pieces[] = {L"3 0 a", L"C 0 ", L"3 0", L"3", L" ", L"", L"80000005 2 SOFTWARE\\x", L"zz zz zz",
                             L"0x 0x z", L"FFFFFFFFF 1 t", L"\r", L"\n", L"\r\n", L"\t", L"1 2 3 4"};
  int adds = 0;
  for (int round = 0; round < 2500; ++round) {
    SCOPED_TRACE(round);
    Bytes bytes;
    switch (pick(4)) {
      case 0: {  // text lines from pieces, sometimes with random characters
        std::wstring text;
        for (int n = pick(12); n > 0; --n) {
          text += pieces[pick(sizeof pieces / sizeof *pieces)];
          if (pick(4) == 0) text += static_cast<wchar_t>(random() & 0xFFFF);
          if (pick(3) == 0) text += std::wstring(pick(600), L'w');
        }
        bytes = TextLog(text);
        if (pick(5) == 0) bytes.push_back(static_cast<BYTE>(random()));
        break;
      }
      case 1: {  // random bytes after the mark
        bytes = {0xFF, 0xFE};
        for (int n = pick(400); n > 0; --n) bytes.push_back(static_cast<BYTE>(random()));
        break;
      }
      case 2: {  // version-0 records, then damaged
        for (int n = pick(6); n > 0; --n)
          AppendVersion0(bytes, random() % 30, random() % 4, std::string(pick(300), 'v'), pick(2) == 0);
        if (!bytes.empty() && pick(2)) bytes.resize(pick(static_cast<int>(bytes.size())));
        if (!bytes.empty() && pick(2)) bytes[pick(static_cast<int>(bytes.size()))] = static_cast<BYTE>(random());
        break;
      }
      default: {  // random bytes
        for (int n = 1 + pick(300); n > 0; --n) bytes.push_back(static_cast<BYTE>(random()));
        break;
      }
    }
    WriteBytes(log_, bytes);
    g_messages.clear();
    wchar_t text[16] = L"";
    DWORD value = 0;
    LogReadRecord(static_cast<DWORD>(pick(30)), text, pick(2) ? 16 : 1, &value, true, pick(2) == 0);
    EXPECT_LT(wcsnlen(text, 16), 16u);
    LogFindRecord(kLogKindShortcut, L"a", nullptr, true);
    if (round % 5 == 0) {
      ++adds;
      const DWORD five = 5;
      ASSERT_TRUE(LogAddRecord(kLogKindProgramGroup, L"fuzz", 5));
      const Bytes after = ReadWholeFile(log_);
      ASSERT_GE(after.size(), 2u);
      EXPECT_EQ(after[0], 0xFF);
      EXPECT_EQ(after[1], 0xFE);
      EXPECT_EQ(after.size() % 2, 0u);
      EXPECT_TRUE(LogFindRecord(kLogKindProgramGroup, L"fuzz", &five, true));
    }
    for (const Message& m : g_messages) {
      EXPECT_EQ(m.second, L"QSInstall");
      EXPECT_TRUE(m.first == L"Error in reading log file" ||
                  m.first.rfind(L"Error in reading log file, err code ", 0) == 0)
          << std::string(m.first.begin(), m.first.end());
    }
  }
  EXPECT_EQ(adds, 500);
}

// The line parser on its own, with random lines of characters that matter to it.
TEST(LogRecordLine, RandomLinesParseWithinBounds) {
  std::mt19937 random(7);
  const wchar_t alphabet[] = L"  0123456789abcdefABCDEFxXgz\t\x00E9";
  for (int round = 0; round < 20000; ++round) {
    wchar_t line[kLogLineChars];
    const int length = static_cast<int>(random() % (kLogLineChars - 1));
    for (int i = 0; i < length; ++i) line[i] = alphabet[random() % (sizeof alphabet / sizeof *alphabet - 1)];
    line[length] = L'\0';
    LogRecord record;
    if (ParseLogRecordLine(line, length, &record)) {
      EXPECT_LE(wcslen(record.text), static_cast<size_t>(kLogTextChars));
      EXPECT_NE(line[0], L' ');
    }
    // Formatting what was parsed gives a line that parses to the same record.
    wchar_t again[kLogLineChars];
    const int written = FormatLogRecordLine(record.kind, record.value, record.text, again);
    ASSERT_GE(written, 6);
    ASSERT_EQ(again[written - 2], L'\r');
    LogRecord reread;
    ASSERT_TRUE(ParseLogRecordLine(again, written - 2, &reread));
    EXPECT_EQ(reread.kind, record.kind);
    EXPECT_EQ(reread.value, record.value);
    EXPECT_STREQ(reread.text, record.text);
  }
}

// The start-up records land in the log a running installation keeps.
class StartUpRecords : public testing::Test {
 protected:
  void SetUp() override {
    savedProbes_ = ActiveOsProbes();
    // Another case of this process may have registered the class already.
    WNDCLASSEXW known{sizeof known};
    static bool classRegistered = RegisterMainWindowClass(GetModuleHandleW(nullptr)) ||
                                  GetClassInfoExW(GetModuleHandleW(nullptr), kMainWindowClass, &known);
    ASSERT_TRUE(classRegistered);
  }
  void TearDown() override {
    ActiveOsProbes() = savedProbes_;
    ResetOsPredicateCache();
  }
  std::wstring RunAndReadLog(bool administrator, const wchar_t* commandLine) {
    ActiveOsProbes().openServiceManagerWithAllAccess = administrator ? [] { return true; } : [] { return false; };
    ResetOsPredicateCache();
    ScratchFolder dist;
    EXPECT_TRUE(MakeDistribution(dist.Path(), true, false));
    // The install folder cannot be made: the log where a running installation keeps it is read while the error
    // is shown, and is gone once the run, which never began its installation, ends.
    Bytes bytes;
    std::wstring runningLog;
    Robot robot;
    robot.onShown = [&](const ShownWindow&) {
      if (bytes.empty()) {
        runningLog = App().uninstallLogPath;
        bytes = ReadWholeFile(runningLog);
      }
    };
    robot.StartInProcess();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring line = std::wstring(commandLine) + L" -S -P C:\\windows\\win.ini\\Quellsafe";
    RunSetup(instance, instance, line.c_str(), (dist.Path() + L"setup.exe").c_str());
    robot.Stop();
    EXPECT_FALSE(FileExists(dist.Path() + L"UnInstall.log"));
    EXPECT_TRUE(IsRunningLog(runningLog.c_str())) << runningLog.c_str();
    EXPECT_FALSE(FileExists(runningLog));
    if (bytes.size() < 2) return L"";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  }
  OsProbes savedProbes_{};
};

TEST_F(StartUpRecords, ZeroSuccessAndAdministratorNotes) {
  const std::wstring zero = RunAndReadLog(true, L"-Z");
  EXPECT_NE(zero.find(L"\r\nC 1 ZeroSuccess\r\n8 0 AdmPrivRequired\r\n"), std::wstring::npos) << zero.c_str();
  const std::wstring plain = RunAndReadLog(true, L"");
  EXPECT_EQ(plain.find(L"ZeroSuccess"), std::wstring::npos);
  EXPECT_NE(plain.find(L"\r\n8 0 AdmPrivRequired\r\n"), std::wstring::npos);
  // A user let through with -A has no administrator note.
  const std::wstring skipped = RunAndReadLog(false, L"-A -Z");
  EXPECT_NE(skipped.find(L"\r\nC 1 ZeroSuccess\r\n"), std::wstring::npos);
  EXPECT_EQ(skipped.find(L"AdmPrivRequired"), std::wstring::npos);
}

}  // namespace
