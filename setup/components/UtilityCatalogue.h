#pragma once
// The fixed table of the main product and the four utilities that travel with it, and the questions asked of it.
#include <windows.h>

#include "../foundation/WString.h"

struct EmbeddedUtility {
  BYTE isChecked;               // chosen for installation in this run
  BYTE enabled;                 // the user may change isChecked; not enabled: not listed (the product: locked)
  BYTE wasInstalled;            // its executable already is in the install folder
  BYTE wasSeparatelyInstalled;  // installed by a setup of its own, or missing from the package: never touched
  BYTE wasSilentDisabled;       // excluded with -NO
  UINT imageIndex;              // its small icon in the utilities page's image list
  UINT descriptionDialogId;
  HWND descriptionWindow;       // while the utilities page is open
  const wchar_t* name;          // shown in the list, named by -NO and by the sections of "sharedFiles.txt"
  const wchar_t* executable;    // relative to the install folder
  const wchar_t* productKey;    // its own uninstall entry when installed separately; nullptr for the product
};

constexpr int kUtilityCount = 5;
constexpr int kUtilityNotFound = -1;

extern const wchar_t kSwapEncryptionName[];    // "Swap file encryption"
extern const wchar_t kWipeUtilitiesName[];     // "Wipe utilities"
extern const wchar_t kEncryptedArchiveName[];  // "Encrypted Archive"
extern const wchar_t kVolumeEncryptionName[];  // "Volume encryption"

EmbeddedUtility* UtilityTable();
// Puts every row back as the program starts (a new run in the same process, tests).
void ResetUtilityTable();

// Row index of the exactly matching name, or kUtilityNotFound.
int FindUtility(const wchar_t* name);
// Name of row 0..4; nullptr beyond.
const wchar_t* UtilityName(int index);
// The named utility's executable; "" when no row has that name.
const wchar_t* UtilityExecutable(const wchar_t* name);
// Flags of the named utility; false when no row has that name.
bool IsUtilityChecked(const wchar_t* name);
bool IsUtilityEnabled(const wchar_t* name);
bool WasUtilityInstalled(const wchar_t* name);
bool WasUtilitySeparatelyInstalled(const wchar_t* name);
// "isChecked %d, enabled %d, wasInstalled %d, wasSeparatelyInstalled %d, wasSilentDisabled %d" of the row;
// empty for an index of 5 or more.
const wchar_t* DescribeUtilityFlags(int index, WString& out);

// Marks the utility named (without regard to case, searched from the last row) as excluded by -NO. False when no
// row has that name.
bool ExcludeUtility(const wchar_t* name);

// The folder of the row's executable inside installFolder (which ends with a backslash), with a trailing
// backslash: the install folder itself for an executable without a folder part.
bool UtilityFolder(int index, const wchar_t* installFolder, wchar_t (&folder)[MAX_PATH]);
