#include "ExitCode.h"

int ShapeExitCode(int runLoopResult, long rebootRequired, bool zeroSuccess) {
  int code = runLoopResult;
  if ((code & 1) && rebootRequired > 0) code |= 2;
  if (zeroSuccess) {
    if (code == 0) return 1;
    if (code == 1) return 0;
  }
  return code;
}
