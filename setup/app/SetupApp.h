#pragma once
// The one application object and the process-wide state every part of the setup reads.
#include <windows.h>

#include "../components/PreviousInstallation.h"
#include "../log/EngineContext.h"
#include "../localization/LocalizedRun.h"
#include "../ui/WizardRun.h"
#include "../foundation/WString.h"


class cInstanceHolder {
 public:
  virtual ~cInstanceHolder() = default;
};

class CSetupApp;
using ExtraSwitchParser = const wchar_t* (*)(const wchar_t* token);

class CSetupApp : public cInstanceHolder, public WizardRun, public EarlierInstallation {
 public:
  // modulePath: the running program's path; nullptr reads it from the process.
  explicit CSetupApp(const wchar_t* modulePath = nullptr);
  ~CSetupApp() override;
  CSetupApp(const CSetupApp&) = delete;
  CSetupApp& operator=(const CSetupApp&) = delete;

  // Operating system (the version and the family are in RunInputs)
  bool isWin9x = false;
  bool isWin95Gold = false;
  bool isWin2000OrLater = false;
  bool isWinXPOrLater = false;
  bool isVistaOrLater = false;
  bool isWin98 = false;
  bool isWin98SE = false;
  bool isWinMe = false;

  // Identity (title, maker and product are in LocalizedRun, the wizard's own state in WizardRun)
  wchar_t mainProgramName[kIdentityChars] = {};

  DWORD numericOption = 0;
  ExtraSwitchParser extraSwitchParser = nullptr;
  WString extraUsageText;
  wchar_t textOption[kPathChars] = {};
  bool forceReboot = false;
  bool serverMode = false;
  wchar_t serverComputer[kPathChars] = {};
  bool skipAdminCheck = false;
  bool zeroSuccess = false;
  wchar_t diagnosticLogPath[kPathChars] = {};  // -L: the full path the diagnostic log goes to; empty: its usual place

 private:
  void FillOsFlags();
};

// Process-wide state; the part the engine shares is its base.
struct SetupState : RunShared {
  CSetupApp* app = nullptr;
  bool usageShown = false;
  int errorPoint = 0;
};
extern SetupState g_setup;

inline CSetupApp& App() { return *g_setup.app; }
