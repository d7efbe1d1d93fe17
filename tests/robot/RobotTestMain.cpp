#include <gtest/gtest.h>

#include "WindowCapture.h"

int main(int argc, char** argv) {
  // Before this process makes its first window, so that screenshots show the frames.
  WineUnmanagedWindows frames;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
