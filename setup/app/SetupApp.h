#pragma once
// The one application object and the process-wide state every part of the setup reads.
#include <windows.h>

#include "../foundation/WString.h"

constexpr int kPathChars = MAX_PATH;
constexpr int kIdentityChars = 41;  // identity strings hold at most 40 characters

class cInstanceHolder {
 public:
  virtual ~cInstanceHolder() = default;
};

class CSetupApp;
using ExtraSwitchParser = const wchar_t* (*)(const wchar_t* token);
using PageHook = int (*)();

class CSetupApp : public cInstanceHolder {
 public:
  // modulePath: the running program's path; nullptr reads it from the process.
  explicit CSetupApp(const wchar_t* modulePath = nullptr);
  ~CSetupApp() override;
  CSetupApp(const CSetupApp&) = delete;
  CSetupApp& operator=(const CSetupApp&) = delete;

  // Operating system
  DWORD osMajorVersion = 0;
  bool isWin9x = false;
  bool isWin95Gold = false;
  bool isWin2000OrLater = false;
  bool isWinXPOrLater = false;
  bool isVistaOrLater = false;
  bool isNT = false;
  bool isWin98 = false;
  bool isWin98SE = false;
  bool isWinMe = false;

  // Identity
  wchar_t setupTitle[kIdentityChars] = {};
  wchar_t makerName[kIdentityChars] = {};
  wchar_t productName[kIdentityChars] = {};
  wchar_t mainProgramName[kIdentityChars] = {};
  wchar_t titleSuffix[kPathChars] = {};

  int languageIndex = -1;
  UINT agreementPageId = 104;
  int headerIconOffsetX = 0;
  int headerIconOffsetY = 0;
  PageHook utilitiesPageHook = nullptr;
  int pageX = -1;
  int pageY = -1;
  bool abortSetup = false;
  DWORD numericOption = 0;
  ExtraSwitchParser extraSwitchParser = nullptr;
  WString extraUsageText;
  wchar_t textOption[kPathChars] = {};
  bool silent = false;
  bool compactCopyDialog = false;
  bool forceReboot = false;
  bool installedByOtherSetup = false;
  bool upgrade = false;
  bool versionChanged = false;  // on an upgrade: the earlier log names another product version
  bool serverMode = false;
  wchar_t serverComputer[kPathChars] = {};
  bool agreementAccepted = false;
  bool skipAdminCheck = false;
  bool zeroSuccess = false;
  wchar_t destinationFolder[kPathChars] = {};
  wchar_t sourceFolder[kPathChars] = {};
  wchar_t uninstallLogPath[kPathChars] = {};
  wchar_t programsFolder[kPathChars] = {};
  wchar_t programGroupName[kPathChars] = {};
  HFONT headerFont = nullptr;

 private:
  void FillOsFlags();
};

// Fixed identity texts.
extern const wchar_t kProductVersion[];    // "8.0"
extern const wchar_t kUninstallerName[];   // "QSUnInstall.exe"
extern const wchar_t kUninstallLogName[];  // "UnInstall.log"

// Process-wide state.
struct SetupState {
  CSetupApp* app = nullptr;
  HWND mainWindow = nullptr;
  HWND wizardOwner = nullptr;
  LONG rebootRequired = 0;
  bool quietOperations = false;
  bool usageShown = false;
  volatile LONG copyCancelRequested = 0;
  int errorPoint = 0;
  HINSTANCE languageInstance = nullptr;
  void* translator = nullptr;  // the active translation object, when one is loaded
};
extern SetupState g_setup;

inline CSetupApp& App() { return *g_setup.app; }
