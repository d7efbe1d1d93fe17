#include "RunLoop.h"

int RunLoop() {
  // Nothing is installed yet, so no run may claim success: the result is "failed".
  return 0;
}
