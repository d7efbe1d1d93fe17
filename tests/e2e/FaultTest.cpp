// Windows reports a read of an unmapped address as an access violation: the 32-bit test bed must give the
// program the same exception whether it runs natively or emulated.
#include <gtest/gtest.h>

#include <string>

#include "Robot.h"
#include "TestSupport.h"

TEST(Fault, ReadOfAnUnmappedAddressIsAnAccessViolation) {
  ScratchFolder folder;
  const std::wstring report = folder.Path() + L"report.txt";
  Robot robot;
  ASSERT_EQ(RunWatched(L"\"" + BesideThisProgram(L"engine_probe.exe") + L"\" fault \"" + report + L"\"", robot), 0);
  const std::vector<BYTE> bytes = ReadWholeFile(report);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "exception=0xc0000005\n");
}
