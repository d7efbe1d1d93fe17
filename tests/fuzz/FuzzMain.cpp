// qs_fuzz TARGET COUNT [SEED] [FIRST]: feeds COUNT generated hostile inputs (numbers FIRST, FIRST+1, ...) to one
// parser of outside input and checks after each what must hold beyond the absence of a crash. Every input is made
// from the seed and its own number alone, so `qs_fuzz TARGET 1 SEED N` makes input N again. Ends with 0 and a
// count, 1 on the first broken invariant (named, with the command that repeats it), 2 on bad arguments; a crash
// names the input it happened in.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "FuzzTargets.h"

namespace {

const FuzzTarget kTargets[] = {
    {"log-line", MakeLogLineTarget},
    {"uninstall-log", MakeUninstallLogTarget},
    {"shared-files", MakeSharedFilesTarget},
    {"language-list", MakeLanguageListTarget},
    {"module-header", MakeModuleHeaderTarget},
    {"server-reply", MakeServerReplyTarget},
    {"single-file", MakeSingleFileTarget},
};

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) {
  const FuzzRun& run = CurrentRun();
  std::fprintf(stderr, "%s: exception %08lx at %p in input %llu of seed %llu\nagain: qs_fuzz %s 1 %llu %llu\n",
               run.target, exception->ExceptionRecord->ExceptionCode, exception->ExceptionRecord->ExceptionAddress,
               run.input, run.seed, run.target, run.seed, run.input);
  std::fflush(stderr);
  ExitProcess(3);
}

int Usage() {
  std::fprintf(stderr, "usage: qs_fuzz TARGET COUNT [SEED] [FIRST]\ntargets:");
  for (const FuzzTarget& target : kTargets) std::fprintf(stderr, " %s", target.name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const FuzzTarget* chosen = nullptr;
  for (const FuzzTarget& target : kTargets)
    if (std::strcmp(target.name, argv[1]) == 0) chosen = &target;
  const unsigned long long count = std::strtoull(argv[2], nullptr, 10);
  if (!chosen || count == 0) return Usage();
  FuzzRun& run = CurrentRun();
  run.target = chosen->name;
  run.seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  const unsigned long long first = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportCrash);

  std::unique_ptr<FuzzTargetBase> target = chosen->make();
  if (!target || !target->Prepare()) {
    std::fprintf(stderr, "%s: cannot prepare\n", chosen->name);
    return 1;
  }
  const ULONGLONG start = GetTickCount64();
  for (unsigned long long i = 0; i < count; ++i) {
    run.input = first + i;
    Random random = Random::ForInput(run.seed, run.input);
    target->Run(random);
  }
  const ULONGLONG elapsed = GetTickCount64() - start;
  std::printf("%s: %llu inputs (seed %llu, from %llu) in %llu.%03llu s%s\n", chosen->name, count, run.seed, first,
              elapsed / 1000, elapsed % 1000, target->Summary().c_str());
  return 0;
}
