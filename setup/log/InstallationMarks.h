#pragma once
// Notes in the uninstall log about the installation as a whole.

// The note the uninstaller reads: present, the log belongs to a finished installation; absent, to a rollback.
extern const wchar_t kInstallationCompleteNote[];  // "InstallationComplete"

bool MarkInstallationComplete();
