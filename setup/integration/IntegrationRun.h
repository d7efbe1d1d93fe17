#pragma once
// What the product's system integration reads of a run beyond the engine's inputs, and how it starts the
// programs that put drivers in. The setup binds it once; each read gives the run's values of that moment.
#include <windows.h>

struct IntegrationRun {
  bool isWin2000OrLater = false;
  bool serverMode = false;               // the management server runs this installation
  const wchar_t* serverComputer = L"";   // the management server's computer, in server mode
  const wchar_t* mainProgramName = L"";  // the program a finished interactive run offers to start
  // Runs a command hidden (under the management server's account when the server gave one) and waits for it;
  // true when it ran, its exit code in *exitCode.
  bool (*runMachineCommand)(const wchar_t* commandLine, DWORD* exitCode) = nullptr;
};

using IntegrationRunSource = IntegrationRun (*)();
void BindIntegrationRun(IntegrationRunSource current);
// The run's values; only valid once the setup has bound its application object.
IntegrationRun Integration();
