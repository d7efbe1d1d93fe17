#pragma once
// What the product's components read of a run besides the engine's settings and the localized identity: the
// Windows versions they tell apart and the main program's file name. The setup binds it once.
#include <windows.h>

struct ComponentRun {
  bool isWin9x = false;
  bool isWin2000OrLater = false;
  bool isWinXPOrLater = false;
  bool isVistaOrLater = false;
  const wchar_t* mainProgramName = L"";  // the run's own text, read where it is kept
};

// `current` gives the values as the run holds them at the moment of the call.
void BindComponentRun(ComponentRun (*current)());
// The run's values; only valid once the setup has its application object.
ComponentRun Components();
