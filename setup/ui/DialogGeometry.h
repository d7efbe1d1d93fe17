#pragma once
// Where a dialog's controls lie.
#include <windows.h>

// The control's rectangle in the dialog's client coordinates.
RECT ControlRect(HWND dialog, HWND control);
