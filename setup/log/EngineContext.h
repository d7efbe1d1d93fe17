#pragma once
// What the engine reads of a run and the shared counters it updates, bound once by the program that runs it
// (the setup or the uninstaller), so that the engine needs neither program's own objects.
#include <windows.h>

constexpr int kPathChars = MAX_PATH;

// Fixed identity texts.
extern const wchar_t kProductVersion[];    // "8.0"
extern const wchar_t kUninstallerName[];   // "QSUnInstall.exe"
extern const wchar_t kUninstallLogName[];  // "UnInstall.log"

// The run's settings that the engine reads: folders (with their trailing backslash) and flags.
struct RunInputs {
  DWORD osMajorVersion = 0;
  bool isNT = false;
  bool silent = false;
  bool upgrade = false;
  bool compactCopyDialog = false;
  wchar_t destinationFolder[kPathChars] = {};
  wchar_t sourceFolder[kPathChars] = {};
  wchar_t uninstallLogPath[kPathChars] = {};
  wchar_t programsFolder[kPathChars] = {};
  wchar_t programGroupName[kPathChars] = {};
};

// State shared between the engine and the program around it: owner windows, counters and flags.
struct RunShared {
  HWND mainWindow = nullptr;
  HWND wizardOwner = nullptr;
  LONG rebootRequired = 0;
  bool quietOperations = false;  // file and registry steps ask nothing
  volatile LONG copyCancelRequested = 0;
  HINSTANCE languageInstance = nullptr;  // the module whose string table holds the texts
  void* translator = nullptr;  // the active translation object, when one is loaded
};

class EngineMessages;
class ProgressDisplay;

struct EngineContext {
  RunInputs* (*inputs)() = nullptr;  // the run's settings; nullptr before the run has them
  RunShared* shared = nullptr;
  EngineMessages* messages = nullptr;
  ProgressDisplay* progressDisplay = nullptr;  // where the copy and the later steps show their progress
};

// The one context of the process.
EngineContext& Engine();
// The run's settings, or nullptr before there are any.
RunInputs* EngineRun();
// The run's settings, where the engine cannot work without them.
inline RunInputs& Inputs() { return *EngineRun(); }
inline RunShared& Shared() { return *Engine().shared; }
