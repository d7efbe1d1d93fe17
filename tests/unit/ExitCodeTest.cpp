#include <gtest/gtest.h>

#include "log/ExitCode.h"

namespace {

struct ExitCase {
  int runLoop;
  long reboot;
  int normal;
  int zeroSuccess;
};

TEST(ExitCode, Table) {
  const ExitCase cases[] = {
      {0, 0, 0, 1},  // failed
      {0, 1, 0, 1},  // failed: a pending restart does not turn failure into anything else
      {1, 0, 1, 0},  // installed
      {1, 1, 3, 3},  // installed, restart required
      {1, -1, 1, 0}, // restart declined: the counter is not positive
      {2, 0, 2, 2},  // restart cannot be prepared in server mode
      {2, 1, 2, 2},
      {4, 0, 4, 4},  // cancelled
      {4, 5, 4, 4},
  };
  for (const ExitCase& c : cases) {
    EXPECT_EQ(ShapeExitCode(c.runLoop, c.reboot, false), c.normal) << c.runLoop << "/" << c.reboot;
    EXPECT_EQ(ShapeExitCode(c.runLoop, c.reboot, true), c.zeroSuccess) << c.runLoop << "/" << c.reboot << " -Z";
  }
}

}  // namespace
