// The registry operations on the 95/98/Me family, run by a probe that Wine tells it runs on Windows 98,
// and on the prefix's own Windows for comparison: the same results, without view flags reaching 9x.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Robot.h"
#include "TestSupport.h"

namespace {

TEST(Win9xRegistry, WritesLookUpsAndDeletionsWorkWithViewsGivenOnEveryVersion) {
  for (const wchar_t* version : {L"win98", L""}) {
    SCOPED_TRACE(version[0] ? "win98" : "prefix default");
    ScratchFolder scratch;
    const std::wstring report = scratch.Path() + L"report.txt";
    SetWineVersionFor(L"registry_probe.exe", version);
    Robot robot;
    const int code = RunWatched(L"\"" + BesideThisProgram(L"registry_probe.exe") + L"\" \"" + scratch.Path() +
                                    L"UnInstall.log\" \"" + report + L"\"",
                                robot);
    SetWineVersionFor(L"registry_probe.exe", L"");
    ASSERT_EQ(code, 0);
    const std::vector<BYTE> bytes = ReadWholeFile(report);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_TRUE(robot.Shown().empty());
    EXPECT_EQ(ReportValue(text, "narrowPlatform"), version[0] ? "1" : "0") << text;
    EXPECT_EQ(ReportValue(text, "narrowCalls"), version[0] ? "1" : "0") << text;
    for (const char* name : {"written", "number", "read", "exists64", "deleted", "gone", "logged"}) {
      EXPECT_EQ(ReportValue(text, name), "1") << name << "\n" << text;
    }
    EXPECT_EQ(ReportValue(text, "text"), "probe text") << text;
  }
}

}  // namespace
