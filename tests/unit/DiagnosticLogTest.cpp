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
  const std::string earlier = "an earlier deployment's lines\r\n";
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

// A message of a run in which nobody answers is logged, never shown, and answered with the choice that gives up.
TEST(DiagnosticLog, AMessageNobodyAnswersIsLoggedWithTheAnswerThatGivesUp) {
  wchar_t logPath[MAX_PATH];
  ASSERT_TRUE(Diag::LogPath(logPath, false));
  const struct {
    UINT flags;
    int answer;
  } cases[] = {{MB_OK | MB_ICONHAND, IDOK},        {MB_OKCANCEL, IDCANCEL}, {MB_YESNO | MB_DEFBUTTON1, IDNO},
               {MB_YESNOCANCEL, IDNO},             {MB_RETRYCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}};
  Diag::Start(false);
  for (const auto& c : cases) EXPECT_EQ(LogUnshownMessageBox(L"Disk full", L"Quellsafe Setup", c.flags), c.answer);
  Diag::Stop();
  const std::vector<BYTE> bytes = ReadWholeFile(logPath);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Message \"Quellsafe Setup\" (not shown: nobody answers in this run): Disk full"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Message answered: Abort (without asking)"), std::string::npos) << text;
}
