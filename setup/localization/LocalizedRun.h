#pragma once
// What the localization reads and sets of a run: the engine's inputs, the product's identity and the chosen
// language. The setup's application object is one; the setup binds it once.
#include "../log/EngineContext.h"

constexpr int kIdentityChars = 41;  // identity strings hold at most 40 characters

struct LocalizedRun : RunInputs {
  wchar_t setupTitle[kIdentityChars] = {};
  wchar_t makerName[kIdentityChars] = {};
  wchar_t productName[kIdentityChars] = {};
  int languageIndex = -1;
};

void BindLocalizedRun(LocalizedRun* (*current)());
// The run's settings; only valid once the setup has its application object.
LocalizedRun& Localized();
