#pragma once
// The description pages beside the utilities list: one hidden child page per utility, one shown at a time.
#include <windows.h>

// Creates the row's description page (from the language module) as a hidden child of page at (x, y) in the
// page's client pixels, and keeps it in the row. Rows without a description id get none.
void CreateUtilityDescription(HWND page, int row, int x, int y);
// Hides the page shown so far and shows the row's.
void ShowUtilityDescription(int row);
// Destroys every description page.
void DestroyUtilityDescriptions();
