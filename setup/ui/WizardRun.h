#pragma once
// What the wizard reads and keeps of a run beyond the localized settings, and where its checks report. The setup's
// application object is the run; the setup binds it and its reports once.
#include <windows.h>

#include "../localization/LocalizedRun.h"

using PageHook = int (*)();

// Why a check of the wizard stops the run, for the run's summary.
enum class WizardStop {
  Destination,  // the install folder cannot be used or made
  FreeSpace,    // not enough free disk space
  FolderTrust,  // users without administrator rights can change the install folder
};

// Where the wizard's checks leave their verdicts.
class WizardReports {
 public:
  virtual ~WizardReports() = default;
  // One line "Check <name>: passed" or "Check <name>: FAILED", with the detail when given. A failed check names
  // why the run stops; the same check passing later takes that back.
  virtual void Check(const wchar_t* name, bool passed, WizardStop reason, const wchar_t* detail) = 0;
  // A check that the run does not need, and why.
  virtual void CheckNotNeeded(const wchar_t* name, const wchar_t* why) = 0;
};

// Where the wizard stands: kept between the wizard's runs within one run of the setup, so that Back on the ready
// page returns to the last page.
struct WizardPosition {
  static constexpr int kNoPendingDownload = -2;
  int pageIndex = 0;
  bool entered = false;
  int pendingDownload = kNoPendingDownload;  // the download list's entry the Welcome page asked for
};

struct WizardRun : LocalizedRun {
  WizardRun() = default;
  ~WizardRun();
  WizardRun(const WizardRun&) = delete;
  WizardRun& operator=(const WizardRun&) = delete;

  wchar_t titleSuffix[kPathChars] = {};  // after the setup's title in every page's caption
  UINT agreementPageId = 104;
  bool agreementAccepted = false;
  PageHook utilitiesPageHook = nullptr;  // shows the utilities page; unset, the built-in one shows
  bool checkOnly = false;  // -C: the checks of a silent installation, and nothing changed (nor the folder made)
  // Where the last page was on screen (-1: centred), and the header band's icon and font.
  int pageX = -1;
  int pageY = -1;
  int headerIconOffsetX = 0;
  int headerIconOffsetY = 0;
  HFONT headerFont = nullptr;  // made by the first page, owned here
  WizardPosition position;
};

void BindWizardRun(WizardRun* (*current)(), WizardReports* reports);
// The run; only valid once the setup has its application object.
WizardRun& Wizard();
// Where the wizard's checks report.
WizardReports& WizardReport();
