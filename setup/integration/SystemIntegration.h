#pragma once
// The last step of an installation: drivers and services take effect, the product's programs start.
#include <windows.h>

// Runs the final step; status texts go to control 202 of statusWindow when one is given. Returns 1.
int FinishSystemIntegration(HWND owner, HWND statusWindow);

// NT family: the boot driver "fsh", then the input filters (Windows 2000 and later) or "qsdisk" and "mhk" as
// services (older NT). False when a restart is needed for them: always after registering the input filters.
bool StartServicesStep();

// The bus driver installer's command lines: "\"<install>insqsbus.exe\" -i <inf>" and the reverse "-u" one, each
// with " -R <computer>" in server mode. False when a command does not fit.
bool FormatBusDriverCommands(wchar_t (&install)[1024], wchar_t (&removal)[MAX_PATH]);
