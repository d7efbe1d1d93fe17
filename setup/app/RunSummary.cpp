#include "RunSummary.h"

#include "../engine/FileVersion.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../ui/WizardRun.h"
#include "SetupApp.h"

namespace {

constexpr int kVersionChars = 40;

// What the summary line will say: the first reason the run stopped and the versions found and offered.
struct SummaryFacts {
  RunStop stop = RunStop::None;
  wchar_t found[kVersionChars] = L"none";
  wchar_t offered[kVersionChars] = L"unknown";
};

// The run's facts, gathered from the checks until the summary line is written.
SummaryFacts& Facts() {
  static SummaryFacts facts;
  return facts;
}

// A value a script can split on blanks and '=': anything but letters, digits and ". _ + -" becomes '_'.
void MakeToken(wchar_t* text) {
  for (wchar_t* c = text; *c; ++c) {
    const bool plain = (*c >= L'0' && *c <= L'9') || (*c >= L'a' && *c <= L'z') || (*c >= L'A' && *c <= L'Z') ||
                       *c == L'.' || *c == L'_' || *c == L'+' || *c == L'-';
    if (!plain) *c = L'_';
  }
  if (!text[0]) lstrcpyW(text, L"unknown");
}

// The FileVersion of "<folder><program>", or false.
bool ProgramVersion(const wchar_t* folder, const wchar_t* subfolder, const wchar_t* program,
                    wchar_t (&version)[kVersionChars]) {
  wchar_t path[kPathChars];
  if (!FormatFits(path, kPathChars, L"%s%s%s", folder, subfolder, program)) return false;
  DWORD capacity = kVersionChars;
  return GetFileVersionString(path, version, &capacity, L"FileVersion", 0);
}

// "success", "failure", ... for the exit code under the run's convention.
const wchar_t* ResultName(int exitCode, bool zeroSuccess) {
  switch (exitCode) {
    case 0: return zeroSuccess ? L"success" : L"failure";
    case 1: return zeroSuccess ? L"failure" : L"success";
    case 2: return L"server-restart";
    case 3: return L"success-restart";
    case 4: return L"cancelled";
    default: return L"unknown";
  }
}

}  // namespace

void NoteRunStop(RunStop reason) {
  RunStop& stop = Facts().stop;
  if (stop == RunStop::None) stop = reason;
}

void ReportCheck(const wchar_t* name, bool passed, RunStop reason, const wchar_t* detail) {
  // The latest verdict counts: the wizard checks a folder again after the user chose another.
  RunStop& stop = Facts().stop;
  if (!passed) stop = reason;
  else if (stop == reason) stop = RunStop::None;
  if (detail && *detail)
    Diag::Line(L"Check %s: %s (%s)", name, passed ? L"passed" : L"FAILED", detail);
  else
    Diag::Line(L"Check %s: %s", name, passed ? L"passed" : L"FAILED");
}

void ReportCheckNotNeeded(const wchar_t* name, const wchar_t* why) { Diag::Line(L"Check %s: not needed (%s)", name, why); }

namespace {

RunStop StopOf(WizardStop reason) {
  switch (reason) {
    case WizardStop::Destination: return RunStop::Destination;
    case WizardStop::FreeSpace: return RunStop::FreeSpace;
    case WizardStop::FolderTrust: return RunStop::FolderTrust;
  }
  return RunStop::Destination;
}

class SummaryReports : public WizardReports {
 public:
  void Check(const wchar_t* name, bool passed, WizardStop reason, const wchar_t* detail) override {
    ReportCheck(name, passed, StopOf(reason), detail);
  }
  void CheckNotNeeded(const wchar_t* name, const wchar_t* why) override { ReportCheckNotNeeded(name, why); }
};

}  // namespace

WizardReports& RunSummaryReports() {
  static SummaryReports reports;
  return reports;
}

void CaptureRunVersions(const CSetupApp& app) {
  SummaryFacts& facts = Facts();
  if (!ProgramVersion(app.sourceFolder, L"Program Files\\", app.mainProgramName, facts.offered))
    lstrcpynW(facts.offered, kProductVersion, kVersionChars);
  if (app.upgrade) {
    if (!ProgramVersion(app.destinationFolder, L"", app.mainProgramName, facts.found)) lstrcpyW(facts.found, L"unknown");
  } else {
    lstrcpyW(facts.found, app.installedByOtherSetup || app.earlierLogDamaged ? L"unknown" : L"none");
  }
  MakeToken(facts.found);
  MakeToken(facts.offered);
}

const wchar_t* RunStopName(RunStop reason) {
  switch (reason) {
    case RunStop::None: return L"none";
    case RunStop::Window: return L"window";
    case RunStop::OtherProduct: return L"other-product";
    case RunStop::CommandLine: return L"command-line";
    case RunStop::Distribution: return L"distribution";
    case RunStop::WindowsVersion: return L"windows-version";
    case RunStop::LogFolder: return L"log-folder";
    case RunStop::Server: return L"server";
    case RunStop::Rights: return L"rights";
    case RunStop::Com: return L"com";
    case RunStop::OtherSetup: return L"other-setup";
    case RunStop::EarlierLog: return L"earlier-log";
    case RunStop::FolderTrust: return L"folder-trust";
    case RunStop::Destination: return L"destination";
    case RunStop::FreeSpace: return L"free-space";
    case RunStop::Cancelled: return L"cancelled";
    case RunStop::Installation: return L"installation";
  }
  return L"unknown";
}

void ReportRunSummary(const CSetupApp& app, int exitCode) {
  const SummaryFacts& facts = Facts();
  const wchar_t* result = ResultName(exitCode, app.zeroSuccess);
  const bool failed = lstrcmpW(result, L"failure") == 0;
  // A failure nothing named (an early exit the checks do not list) still says it is one.
  const wchar_t* reason = exitCode == 4                       ? RunStopName(RunStop::Cancelled)
                          : !failed                           ? L"none"
                          : facts.stop == RunStop::None       ? L"unknown"
                                                              : RunStopName(facts.stop);
  Diag::Line(L"Summary: run=%s result=%s exit=%d reason=%s found=%s offered=%s", app.checkOnly ? L"check" : L"install",
             result, exitCode, reason, facts.found, facts.offered);
}

void ResetRunSummary() { Facts() = SummaryFacts{}; }
