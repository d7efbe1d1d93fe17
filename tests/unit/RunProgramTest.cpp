/*
 * Checks how RunProgram reports its outcome, how a command line is split into program and
 * parameters, and how a limited token is recognised. Launches use real processes through cmd.exe,
 * while the elevation tests replace entries in the shared ActiveOsProbes and put them back
 * afterwards.
 */
#include <gtest/gtest.h>

#include "foundation/OsVersion.h"
#include "foundation/RunProgram.h"

namespace {

TEST(RunProgram, WaitsAndReturnsTheExitCode) {
  RunProgramOptions options;
  options.wait = true;
  options.hidden = true;
  DWORD code = 0;
  // INVALID_HANDLE_VALUE means failure; null is a success without a handle to close.
  HANDLE result = RunProgram(L"cmd.exe /c exit 7", options, &code);
  EXPECT_NE(result, INVALID_HANDLE_VALUE);
  EXPECT_EQ(result, nullptr);  // the handle is closed after the wait
  EXPECT_EQ(code, 7u);
}

TEST(RunProgram, MissingProgramGivesTheSystemError) {
  RunProgramOptions options;
  DWORD code = 0;
  EXPECT_EQ(RunProgram(L"\"C:\\no\\such\\program.exe\"", options, &code), INVALID_HANDLE_VALUE);
  // Either code will do, as both folder and file are missing.
  EXPECT_TRUE(code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) << code;
}

TEST(RunProgram, ReturnsTheProcessAndThreadWhenNotWaiting) {
  RunProgramOptions options;
  options.hidden = true;
  DWORD code = 0, id = 0;
  HANDLE thread = nullptr;
  HANDLE process = RunProgram(L"cmd.exe /c exit 3", options, &code, &thread, &id);
  ASSERT_NE(process, INVALID_HANDLE_VALUE);
  ASSERT_NE(process, nullptr);
  EXPECT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(process, 120000), WAIT_OBJECT_0);
  // Read only after the wait, since a running process reports STILL_ACTIVE. The caller closes both
  // handles.
  GetExitCodeProcess(process, &code);
  EXPECT_EQ(code, 3u);
  CloseHandle(thread);
  CloseHandle(process);
}

class ElevationTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = ActiveOsProbes();
    ActiveOsProbes().openServiceManagerWithAllAccess = [] { return false; };
    // Cached answers must go after each change of the probes, here and in TearDown.
    ResetOsPredicateCache();
  }
  void TearDown() override {
    ActiveOsProbes() = saved_;
    ResetOsPredicateCache();
  }
  OsProbes saved_{};
};

TEST_F(ElevationTest, UnclosedQuoteFailsAnElevatedLaunch) {
  RunProgramOptions options;
  options.elevate = true;
  DWORD code = 0;
  EXPECT_EQ(RunProgram(L"\"C:\\Program Files\\x.exe -S", options, &code), INVALID_HANDLE_VALUE);
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SplitCommandLine, ProgramAndParameters) {
  wchar_t program[MAX_PATH];
  const wchar_t* parameters = nullptr;
  ASSERT_TRUE(SplitCommandLine(L"\"C:\\a b\\x.exe\"   -S -Z", program, &parameters));
  EXPECT_STREQ(program, L"C:\\a b\\x.exe");
  EXPECT_STREQ(parameters, L"-S -Z");
  ASSERT_TRUE(SplitCommandLine(L"C:\\x.exe", program, &parameters));
  EXPECT_STREQ(program, L"C:\\x.exe");
  // Null, not an empty text, when no parameters follow.
  EXPECT_EQ(parameters, nullptr);
  // 260 characters and a terminator exceed MAX_PATH by one.
  const std::wstring tooLong = L"\"" + std::wstring(260, L'a') + L"\"";
  EXPECT_FALSE(SplitCommandLine(tooLong.c_str(), program, &parameters));
  EXPECT_FALSE(SplitCommandLine(L"\"C:\\x.exe", program, &parameters));
}

TEST(OsPredicates, LimitedTokenFollowsTheElevationType) {
  const OsProbes saved = ActiveOsProbes();
  ActiveOsProbes().readElevationType = [](DWORD* type) {
    *type = 3;
    return true;
  };
  EXPECT_EQ(IsLimitedToken(true), IsVistaOrLater());
  ActiveOsProbes().readElevationType = [](DWORD*) { return false; };
  EXPECT_FALSE(IsLimitedToken(true));
  ActiveOsProbes() = saved;
  // Asks again with the restored probe, so no answer from the replaced ones stays behind.
  IsLimitedToken(true);
}

}  // namespace
