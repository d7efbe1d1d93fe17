/*
 * Runs the linked GoogleTest cases, after StreamResultsIfAsked gets the test instance.
 */
#include <gtest/gtest.h>

#include "../batch/StreamedResults.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  StreamResultsIfAsked(*testing::UnitTest::GetInstance());
  return RUN_ALL_TESTS();
}
