// The fault seam of the setup's fault-injection build (never shipped): counts the file, registry and service
// operations of a run, all kinds in one sequence, and fails the one whose number the environment variable
// QS_FAULT_AT names (from 1). When QS_FAULT_COUNTS names a file, it receives at exit one line:
//   file <n> registry <n> service <n> total <n> failed <number or 0> <kind or ->
// QS_FAULT_WHERE="<kind> <point>" fails instead the first operation of that kind made while the run's error point
// (the settings step running, 21 once they are all done) is that number.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/SetupApp.h"
#include "foundation/FaultSeam.h"

namespace {

const char* const kKindNames[] = {"file", "registry", "service"};

class FaultCounter {
 public:
  FaultCounter() {
    char text[32];
    if (GetEnvironmentVariableA("QS_FAULT_AT", text, sizeof text) > 0) failAt_ = std::atol(text);
    if (GetEnvironmentVariableA("QS_FAULT_WHERE", text, sizeof text) > 0) {
      char kind[16] = {};
      if (std::sscanf(text, "%15s %d", kind, &wherePoint_) == 2)
        for (int i = 0; i < 3; ++i)
          if (std::strcmp(kind, kKindNames[i]) == 0) whereKind_ = i;
    }
  }
  ~FaultCounter() {
    char path[MAX_PATH];
    if (GetEnvironmentVariableA("QS_FAULT_COUNTS", path, MAX_PATH) == 0) return;
    FILE* out = std::fopen(path, "w");
    if (!out) return;
    std::fprintf(out, "file %ld registry %ld service %ld total %ld failed %ld %s\n", counts_[0], counts_[1],
                 counts_[2], total_, failed_, failed_ ? kKindNames[failedKind_] : "-");
    std::fclose(out);
  }

  bool Next(FaultOperation operation) {
    const int kind = static_cast<int>(operation);
    InterlockedIncrement(&counts_[kind]);
    const LONG number = InterlockedIncrement(&total_);
    const bool where = whereKind_ == kind && g_setup.errorPoint == wherePoint_ && failed_ == 0;
    if (number != failAt_ && !where) return false;
    failed_ = number;
    failedKind_ = kind;
    return true;
  }

 private:
  LONG counts_[3] = {};
  LONG total_ = 0;
  LONG failAt_ = 0;
  LONG failed_ = 0;
  int failedKind_ = 0;
  int whereKind_ = -1;
  int wherePoint_ = 0;
};

FaultCounter g_counter;

}  // namespace

bool ShouldFailOperation(FaultOperation operation) { return g_counter.Next(operation); }
