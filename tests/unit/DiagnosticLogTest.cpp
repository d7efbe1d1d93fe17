// The diagnostic log lies in the user's temporary folder, and the setup that writes it may run elevated: a link
// that the user put under its name never leads the lines into another file.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/RunReport.h"
#include "app/SetupApp.h"
#include "foundation/DiagnosticLog.h"
#include "foundation/LoggedMessageBox.h"

TEST(DiagnosticLog, IsNeverWrittenThroughASecondNameOfAnotherFile) {
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  ScratchFolder scratch;
  const std::wstring victim = scratch.Path() + L"victim.ini";
  ASSERT_TRUE(WriteWholeFile(victim, "[boot]\r\n", 8));
  // The rollback's uninstaller goes on in the current log; a new run starts one.
  for (const bool continueCurrent : {true, false}) {
    SCOPED_TRACE(continueCurrent ? "continued" : "new");
    DeleteFileW(logPath);
    ASSERT_TRUE(CreateHardLinkW(logPath, victim.c_str(), nullptr)) << GetLastError();
    Diag::Start(continueCurrent);
    Diag::Line(L"a line that belongs in the log");
    Diag::Stop();
    EXPECT_EQ(ReadWholeFile(victim).size(), 8u);
  }
  DeleteFileW(logPath);
}

// The run line names the server apart from the answer before it.
TEST(DiagnosticLog, RunLineKeepsTheServerApart) {
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  CSetupApp app(L"C:\\dist\\setup.exe");
  Diag::Start(false);
  ReportRunChoices(app);
  app.serverMode = true;
  lstrcpyW(app.serverComputer, L"NOSUCHSERVER");
  ReportRunChoices(app);
  Diag::Stop();
  const std::vector<BYTE> bytes = ReadWholeFile(logPath);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find(", server no, zero success"), std::string::npos) << text;
  EXPECT_NE(text.find(", server yes NOSUCHSERVER, zero success"), std::string::npos) << text;
}

namespace {

std::string Text(const std::wstring& path) {
  const std::vector<BYTE> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// -L: the log of the run goes to the file the administrator named, with what the run wrote before the switch.
TEST(DiagnosticLog, MovesToANamedFileWithTheRunSoFar) {
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  ScratchFolder scratch;
  const std::wstring named = scratch.Path() + L"collected.log";
  // An earlier run's log: replaced (a file that is not one of the product's logs never is, see below).
  const std::string earlier = "\xEF\xBB\xBF" "2027-01-04 10:00:00.000 [12] an earlier deployment's lines\r\n";
  ASSERT_TRUE(WriteWholeFile(named, earlier.data(), earlier.size()));
  Diag::Start(false);
  Diag::Line(L"before the switch");
  DWORD error = 0;
  ASSERT_TRUE(Diag::MoveTo(named.c_str(), &error)) << error;
  EXPECT_STREQ(Diag::CurrentPath(), named.c_str());
  Diag::Line(L"after the switch");
  Diag::Stop();

  const std::string moved = Text(named);
  EXPECT_EQ(moved.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_EQ(moved.find("earlier deployment"), std::string::npos) << "the named file is replaced";
  EXPECT_NE(moved.find("before the switch"), std::string::npos);
  EXPECT_NE(moved.find("after the switch"), std::string::npos);
  EXPECT_EQ(moved.find("\xEF\xBB\xBF", 3), std::string::npos) << "one byte-order mark";
  const std::string left = Text(logPath);
  EXPECT_NE(left.find("continues in"), std::string::npos);
  EXPECT_EQ(left.find("after the switch"), std::string::npos);

  // The uninstaller of a rollback goes on at its end.
  ASSERT_TRUE(Diag::StartAt(named.c_str(), true, &error));
  Diag::Line(L"rollback line");
  Diag::Stop();
  const std::string continued = Text(named);
  EXPECT_NE(continued.find("after the switch"), std::string::npos);
  EXPECT_NE(continued.find("rollback line"), std::string::npos);
}

TEST(DiagnosticLog, AFileThatCannotBeWrittenLeavesTheLogWhereItIs) {
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  ScratchFolder scratch;
  const std::wstring victim = scratch.Path() + L"victim.ini";
  ASSERT_TRUE(WriteWholeFile(victim, "[boot]\r\n", 8));
  const std::wstring linked = scratch.Path() + L"linked.log";
  ASSERT_TRUE(CreateHardLinkW(linked.c_str(), victim.c_str(), nullptr)) << GetLastError();
  const std::wstring unwritable[] = {scratch.Path() + L"no such folder\\setup.log", scratch.Path(), linked};
  for (const std::wstring& path : unwritable) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    Diag::Start(false);
    DWORD error = 0;
    EXPECT_FALSE(Diag::MoveTo(path.c_str(), &error));
    EXPECT_NE(error, 0u);
    EXPECT_STREQ(Diag::CurrentPath(), logPath);
    Diag::Line(L"still here");
    Diag::Stop();
    EXPECT_NE(Text(logPath).find("still here"), std::string::npos);
  }
  EXPECT_EQ(ReadWholeFile(victim).size(), 8u) << "a second name of another file is neither emptied nor written";
}

// A file that is there and is not one of this product's logs (a hosts file, a configuration someone named by
// mistake) is never emptied: the log stays where it was and says why. An empty file may be taken.
TEST(DiagnosticLog, ANamedFileThatIsNotALogIsLeftAsItIs) {
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  ScratchFolder scratch;
  const std::string notLogs[] = {
      "127.0.0.1 localhost\r\n",
      "\xEF\xBB\xBF[boot]\r\nshell=explorer.exe\r\n",  // a byte-order mark is not enough
      "\xEF\xBB\xBF" "2027-01-04 10:00 the time stamp cut short\r\n",
      std::string("MZ\x90\0\3\0\0\0", 8),
  };
  for (const std::string& content : notLogs) {
    SCOPED_TRACE(content);
    const std::wstring named = scratch.Path() + L"named.txt";
    ASSERT_TRUE(WriteWholeFile(named, content.data(), content.size()));
    Diag::Start(false);
    DWORD error = 0;
    EXPECT_FALSE(Diag::MoveTo(named.c_str(), &error));
    EXPECT_EQ(error, Diag::kLogFileNotALog);
    EXPECT_STREQ(Diag::CurrentPath(), logPath);
    Diag::Failure(L"writing the diagnostic log to", named.c_str(), error);
    Diag::Stop();
    const std::vector<BYTE> after = ReadWholeFile(named);
    EXPECT_EQ(std::string(after.begin(), after.end()), content);
    EXPECT_NE(Text(logPath).find("is not a diagnostic log of this setup; it is left as it is"), std::string::npos);
  }
  const std::wstring empty = scratch.Path() + L"empty.log";
  ASSERT_TRUE(WriteWholeFile(empty, "", 0));
  DWORD error = 0;
  EXPECT_TRUE(Diag::StartAt(empty.c_str(), false, &error)) << error;
  Diag::Stop();
}

// A message of a run in which nobody answers is logged, never shown, and answered with the choice that gives up.
TEST(DiagnosticLog, AMessageNobodyAnswersIsLoggedWithTheAnswerThatGivesUp) {
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  const struct {
    UINT flags;
    int answer;
  } cases[] = {{MB_OK | MB_ICONHAND, IDOK},        {MB_OKCANCEL, IDCANCEL}, {MB_YESNO | MB_DEFBUTTON1, IDNO},
               {MB_YESNOCANCEL, IDCANCEL},         {MB_RETRYCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}};
  Diag::Start(false);
  SetMessagesUnattended(true);
  for (const auto& c : cases) EXPECT_EQ(LoggedMessageBox(nullptr, L"Disk full", L"Quellsafe Setup", c.flags), c.answer);
  SetMessagesUnattended(false);
  Diag::Stop();
  const std::vector<BYTE> bytes = ReadWholeFile(logPath);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Message \"Quellsafe Setup\": Disk full"), std::string::npos) << text;
  EXPECT_NE(text.find("Message answered: Abort (not shown: nobody is asked in this run)"), std::string::npos) << text;
}
