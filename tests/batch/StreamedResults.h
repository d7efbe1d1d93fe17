#pragma once
// Streams each test's outcome to a file as it ends, so that one process can run every case of a test program
// while CTest still reports each case on its own (tests/batch/gtest-case reads the file). A case that never
// reaches its end (a crash, a hang) is visible as begun and not ended.
namespace testing {
class UnitTest;
}

// Adds the listener when QS_GTEST_RESULTS names the file to write (a Windows path); does nothing otherwise.
void StreamResultsIfAsked(testing::UnitTest& unitTest);
