#pragma once
// The last step of an installation: drivers and services take effect, the product's programs start.
#include <windows.h>

// Runs the final step; status texts go to control 202 of statusWindow when one is given. Returns 1.
int FinishSystemIntegration(HWND owner, HWND statusWindow);
