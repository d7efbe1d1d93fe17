#pragma once
// The component actions of the registry step that follow the product's uninstall entry: the per-user key, the
// utilities' registry actions and the keys recorded for removal.
#include <windows.h>

// False as soon as one action fails: the three parts below, in their order.
bool WriteComponentRegistry();
// The product's key of the current user, made (and recorded) when missing.
bool CreateUserProductKey();
// The utilities' actions: swap-file encryption, wipe utilities, encrypted archive, volume encryption.
bool WriteUtilityActions();
// Records the keys the shell makes for the product as it is used, for removal with the product.
void RecordShellKeys();
