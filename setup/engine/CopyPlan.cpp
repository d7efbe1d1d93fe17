#include "CopyPlan.h"

#include "../log/EngineContext.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../platform/Wow64.h"

namespace {

constexpr wchar_t kVersionFile[] = L"qslock8.ver";

const wchar_t* SystemFolder64(DWORD processor) {
  if (processor == kProcessorAmd64) return L"SystemXP_amd64";
  if (processor == kProcessorItanium) return L"SystemXP_ia64";
  return nullptr;
}

const wchar_t* ProgramFolder64(DWORD processor) {
  if (processor == kProcessorAmd64) return L"Program files XP_amd64";
  if (processor == kProcessorItanium) return L"Program files XP_ia64";
  return nullptr;
}

const wchar_t* SharedFolder64(DWORD processor) {
  if (processor == kProcessorAmd64) return L"Shared\\amd64";
  if (processor == kProcessorItanium) return L"Shared\\ia64";
  return nullptr;
}

// The system folder with a closing backslash, and `sub` + backslash after it when given.
bool SystemFolder(wchar_t (&out)[kCopyPathChars], const wchar_t* sub) {
  wchar_t system[MAX_PATH];
  const UINT length = Sys::GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length + 2 >= MAX_PATH) return false;
  return sub ? FormatFits(out, kCopyPathChars, L"%s\\%s\\", system, sub)
             : FormatFits(out, kCopyPathChars, L"%s\\", system);
}

class PlanWriter {
 public:
  PlanWriter(const wchar_t* sourceRoot, CopyPlan* plan) : sourceRoot_(sourceRoot), plan_(plan) {}

  // sourceRoot + `name` + backslash into `destination` (which ends in a backslash).
  bool Folder(CopyStepKind kind, const wchar_t* name, const wchar_t* destination, bool checkShared, bool wow64) {
    CopyStep* step = Next(kind, checkShared, wow64);
    return step && FormatFits(step->source, kCopyPathChars, L"%s%s\\", sourceRoot_, name) &&
           FormatFits(step->destination, kCopyPathChars, L"%s", destination);
  }
  bool File(CopyStepKind kind, const wchar_t* name, const wchar_t* destinationFolder) {
    CopyStep* step = Next(kind, false, false);
    return step && FormatFits(step->source, kCopyPathChars, L"%s%s", sourceRoot_, name) &&
           FormatFits(step->destination, kCopyPathChars, L"%s%s", destinationFolder, name);
  }

 private:
  CopyStep* Next(CopyStepKind kind, bool checkShared, bool wow64) {
    if (plan_->count == CopyPlan::kMaxSteps) return nullptr;
    CopyStep& step = plan_->steps[plan_->count++];
    step.kind = kind;
    step.checkShared = checkShared;
    step.wow64 = wow64;
    return &step;
  }

  const wchar_t* sourceRoot_;
  CopyPlan* plan_;
};

// The shared folders sit beside the install folder: ...\Tarvel\Quellsafe\ -> ...\Tarvel\Shared\ and Shared64\.
// `parent` gets ...\Tarvel\ ; false when the install folder has no parent.
bool ParentOf(const wchar_t* installFolder, wchar_t (&parent)[kCopyPathChars]) {
  if (!FormatFits(parent, kCopyPathChars, L"%s", installFolder)) return false;
  int end = lstrlenW(parent);
  while (end > 0 && parent[end - 1] == L'\\') --end;
  while (end > 0 && parent[end - 1] != L'\\') --end;
  parent[end] = L'\0';  // keeps the backslash before the last component
  return end > 0;
}

}  // namespace

CopyPlatform RunningPlatform() {
  const RunInputs& app = Inputs();
  return {app.isNT, app.osMajorVersion, GetNativeProcessorType()};
}

DriverFolder DriverFolderFor(const CopyPlatform& platform) {
  if (!platform.isNT) return {L"Drivers95", false, false, true};
  if (platform.osMajorVersion <= 4) return {L"Drivers", true, false, true};
  switch (platform.processor) {
    case kProcessorIntel386:
    case kProcessorIntel486:
    case kProcessorIntelPentium:
      return {L"Drivers2000", true, false, true};
    case kProcessorAmd64:
      return {L"DriversXP_amd64", true, true, true};
    case kProcessorItanium:
      return {L"DriversXP_ia64", true, true, true};
    default:
      return {L"Drivers2000", true, false, false};
  }
}

bool MakeCopyPlan(const wchar_t* sourceRoot, const wchar_t* installFolder, const CopyPlatform& platform,
                  CopyPlan* plan) {
  plan->count = 0;
  plan->driverStep = -1;
  plan->sharedParent[0] = L'\0';
  PlanWriter write(sourceRoot, plan);
  wchar_t folder[kCopyPathChars];
  if (!SystemFolder(folder, nullptr) || !write.Folder(CopyStepKind::Folder, L"SYSTEM", folder, true, false))
    return false;
  if (const wchar_t* system64 = SystemFolder64(platform.processor)) {
    if (!write.Folder(CopyStepKind::Folder, system64, folder, true, true)) return false;
  }
  const DriverFolder drivers = DriverFolderFor(platform);
  if (drivers.copied) {
    plan->driverStep = plan->count;
    if (!SystemFolder(folder, drivers.intoDriversFolder ? L"drivers" : nullptr) ||
        !write.Folder(CopyStepKind::Folder, drivers.name, folder, true, drivers.wow64))
      return false;
  }
  if (!write.Folder(CopyStepKind::Folder, L"Program files", installFolder, false, false)) return false;
  if (platform.isNT && platform.osMajorVersion >= 5 &&
      !write.Folder(CopyStepKind::Folder, L"Program files XP", installFolder, false, false))
    return false;
  if (const wchar_t* program64 = ProgramFolder64(platform.processor)) {
    if (!write.Folder(CopyStepKind::Folder, program64, installFolder, false, false)) return false;
  }
  if (!write.File(CopyStepKind::VersionFile, kVersionFile, installFolder)) return false;

  wchar_t parent[kCopyPathChars];
  if (!ParentOf(installFolder, parent)) return true;
  if (!FormatFits(folder, kCopyPathChars, L"%sShared\\", parent) ||
      !write.Folder(CopyStepKind::SharedFolder, L"Shared\\i386", folder, true, false))
    return false;
  if (const wchar_t* shared64 = SharedFolder64(platform.processor)) {
    if (!FormatFits(folder, kCopyPathChars, L"%sShared64\\", parent) ||
        !write.Folder(CopyStepKind::SharedFolder, shared64, folder, true, true))
      return false;
  }
  const int length = lstrlenW(parent);
  if (length > 1) parent[length - 1] = L'\0';
  lstrcpyW(plan->sharedParent, parent);
  return true;
}
