#pragma once
// The installation's three phases in their fixed order, and the finish.

// Returns 1 installed, 0 failed, 2 restart cannot be prepared in server mode, 4 cancelled.
int RunInstallation();
// The finish of an installation: asks about the restart it needs, and makes it or, in server mode without the
// shutdown privilege, hands it to the management server. Returns the run-loop result (1, or 2 when handed over).
int FinishWithRestart();
// "<Windows folder>\QSUnInstall.exe" into path (kPathChars); false when it does not fit.
bool InstalledUninstallerPath(wchar_t* path);
// Copies the uninstaller to the Windows folder and, on a first installation, moves the uninstall log into the
// install folder (once). True when the uninstaller reached the Windows folder.
bool PlaceUninstaller();
