#pragma once
// The component actions of the registry step that follow the product's uninstall entry: the per-user key, the
// utilities' registry actions and the keys recorded for removal.
#include <windows.h>

// False as soon as one action fails.
bool WriteComponentRegistry();
