#pragma once
// The registry phase of an installation: the product's settings and modules, its shell integration and
// uninstall entry, and the utilities' actions, in a fixed order.
#include <windows.h>

// The product's key under HKEY_LOCAL_MACHINE: "SOFTWARE\\Tarvel\\Quellsafe".
extern const wchar_t kProductKey[];

// False at the first step that fails, with g_setup.errorPoint naming it (1 to 14); once all are done it is 21.
bool RegisterProductSettings(const wchar_t* destination);
