#pragma once
// The fixed table of the main product and the four utilities that travel with it.
#include <windows.h>

struct EmbeddedUtility {
  BYTE isChecked;
  BYTE enabled;
  BYTE wasInstalled;
  BYTE wasSeparatelyInstalled;
  BYTE wasSilentDisabled;
  UINT imageIndex;
  UINT descriptionDialogId;
  HWND descriptionWindow;
  const wchar_t* name;
  const wchar_t* executable;
  const wchar_t* productKey;
};

constexpr int kUtilityCount = 5;
constexpr int kUtilityNotFound = -1;

EmbeddedUtility* UtilityTable();
// Row index of the exactly matching name, or kUtilityNotFound.
int FindUtility(const wchar_t* name);
// Name of row 0..4; nullptr beyond.
const wchar_t* UtilityName(int index);
// Marks the utility named (case-insensitive, searched from the last row) as excluded by -NO.
bool ExcludeUtilityByName(const wchar_t* name);
