#include "DistributionIntegrity.h"

#include "../engine/DistributionStage.h"
#include "../log/EngineContext.h"
#include "../log/RunningLogPlace.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../resources/resource.h"
#include "../ui/MessageBox.h"
#include "../ui/ResourceStrings.h"

namespace {

void ShowFault(const CSetupApp& app, const wchar_t* text) {
  RefusalMessageBox(app.silent, g_setup.wizardOwner, text,
                    LoadResourceString(g_setup.languageInstance, IDS_DIST_DAMAGED_TITLE, 1), kErrorBoxFlags);
}

// The files the setup opens itself later in the run: staged once the distribution passed, so that what it reads,
// parses and runs from them is what was checked.
const wchar_t* const kRunFiles[] = {L"License.txt", L"sharedFiles.txt", L"qsbus.inf", kUninstallerName};

}  // namespace

DistributionIntegrityCheck::DistributionIntegrityCheck(const CSetupApp& app) : app_(app) {
  ManifestSource source;
  int badLine = 0;
  // Loaded here, on this thread: the checking thread only reads it.
  RunManifest(&source, &badLine);
  if (source != ManifestSource::Loaded) return;
  // Without a thread the check runs in Finish.
  thread_.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
}

DistributionIntegrityCheck::~DistributionIntegrityCheck() {
  // Matters when the run ends before Finish: the thread still writes into this object.
  if (thread_) WaitForSingleObject(thread_.Get(), INFINITE);
}

DWORD WINAPI DistributionIntegrityCheck::Run(void* parameter) {
  static_cast<DistributionIntegrityCheck*>(parameter)->Verify();
  return 0;
}

void DistributionIntegrityCheck::Verify() {
  ManifestSource source;
  int badLine = 0;
  const std::vector<ManifestEntry>& manifest = RunManifest(&source, &badLine);
  const DWORD start = GetTickCount();
  verdict_ = VerifyDistribution(app_.sourceFolder, manifest);
  if (verdict_.fault == DistributionFault::None)
    for (const wchar_t* file : kRunFiles) StageDistributionFile(file);
  elapsed_ = GetTickCount() - start;
  verified_ = true;
}

bool DistributionIntegrityCheck::Finish() {
  ManifestSource source;
  int badLine = 0;
  const std::vector<ManifestEntry>& manifest = RunManifest(&source, &badLine);
  if (source == ManifestSource::Absent) {
    Diag::Line(L"Distribution: setup.exe carries no manifest; the files are not checked");
    return true;
  }
  if (source == ManifestSource::Damaged) {
    Diag::Line(L"FAILED: the manifest setup.exe carries is damaged at line %d", badLine);
    ShowFault(app_, FormatResourceString(IDS_DIST_MANIFEST_DAMAGED, badLine, app_.productName));
    return false;
  }
  if (thread_) {
    WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
  }
  if (!verified_) Verify();
  DistributionVerdict& verdict = verdict_;
  // A file that changed between the check and its staging is as damaged as one the check found.
  const wchar_t* stagedFile = nullptr;
  const StageFault stageFault = StagedFault(&stagedFile);
  if (verdict.fault == DistributionFault::None && stageFault == StageFault::NoFolder) {
    wchar_t folder[MAX_PATH] = L"";
    RunningLogFolder(folder);
    Diag::Line(L"FAILED: the distribution's files cannot be staged below %s; nothing was changed", folder);
    if (!app_.silent)
      SetupMessageBox(g_setup.wizardOwner, FormatResourceString(IDS_RUNNING_LOG_REFUSED, folder), app_.setupTitle,
                      kErrorBoxFlags);
    return false;
  }
  if (verdict.fault == DistributionFault::None && stageFault != StageFault::None) {
    verdict.fault = stageFault == StageFault::Differs ? DistributionFault::Differs : DistributionFault::Missing;
    lstrcpynW(verdict.file, stagedFile, MAX_PATH);
  }
  if (verdict.fault == DistributionFault::None) {
    Diag::Line(L"Distribution: %d programs, libraries and drivers hashed; the other %d named files are there with their "
               L"size, and their bytes are checked as they are copied",
               verdict.hashedFiles, static_cast<int>(manifest.size()) - verdict.hashedFiles);
    Diag::Line(L"Distribution: %d files match the manifest, %d other files (%lu ms)", static_cast<int>(manifest.size()),
               verdict.unnamedFiles, static_cast<unsigned long>(elapsed_));
    return true;
  }
  wchar_t path[kPathChars];
  FormatToBufferF(path, kPathChars, L"%s%s", app_.sourceFolder, verdict.file);
  const wchar_t* what = verdict.fault == DistributionFault::Differs  ? L"differs from the manifest"
                        : verdict.fault == DistributionFault::Missing ? L"is missing"
                                                                      : L"is a program the manifest does not name";
  Diag::Line(L"FAILED: the distribution's file %s %s; nothing was changed", path, what);
  const UINT id = verdict.fault == DistributionFault::Differs  ? IDS_DIST_FILE_DIFFERS
                  : verdict.fault == DistributionFault::Missing ? IDS_DIST_FILE_MISSING
                                                                : IDS_DIST_FILE_FOREIGN;
  ShowFault(app_, FormatResourceString(id, path, app_.productName));
  return false;
}
