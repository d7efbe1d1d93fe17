#pragma once
// The registry and driver actions of the two utilities that are mainly drivers: swap-file encryption ("QSSWAP")
// and volume encryption (the disk filter "qsfnt", its service program and its manager). Each installs or removes
// as the utility is chosen or not, and leaves a separately installed utility alone.
#include <windows.h>

// False when the driver service could not be made (the user chose Cancel) or stopped.
bool SwapEncryptionAction(const wchar_t* destination);
// False when the manager refuses the removal, the Run value cannot be written, the service program cannot be run,
// or it is missing from an installation that may not go on without it.
bool VolumeEncryptionAction(const wchar_t* destination);

// Exit codes of the volume-encryption manager run with "-AllowUninstall": 0 lets the removal go on.
constexpr DWORD kAllowUninstallGranted = 0;
