#pragma once
// The fuzz targets: one per parser of outside input.
#include <memory>
#include <string>

#include "FuzzSupport.h"

class FuzzTargetBase {
 public:
  virtual ~FuzzTargetBase() = default;
  // Once before the inputs: folders, samples, the application object.
  virtual bool Prepare() { return true; }
  // One input, made from `random`; a broken invariant ends the run through FuzzFail.
  virtual void Run(Random& random) = 0;
  // Counts worth printing at the end (what was accepted, refused, found).
  virtual std::string Summary() const { return {}; }
};

struct FuzzTarget {
  const char* name;
  std::unique_ptr<FuzzTargetBase> (*make)();
};

std::unique_ptr<FuzzTargetBase> MakeLogLineTarget();
std::unique_ptr<FuzzTargetBase> MakeUninstallLogTarget();
std::unique_ptr<FuzzTargetBase> MakeSharedFilesTarget();
std::unique_ptr<FuzzTargetBase> MakeLanguageListTarget();
std::unique_ptr<FuzzTargetBase> MakeModuleHeaderTarget();
std::unique_ptr<FuzzTargetBase> MakeServerReplyTarget();
std::unique_ptr<FuzzTargetBase> MakeSingleFileTarget();
