#include "InstallationMarks.h"

#include "UninstallLog.h"

const wchar_t kInstallationCompleteNote[] = L"InstallationComplete";

bool MarkInstallationComplete() { return LogAddText(kInstallationCompleteNote, 0); }
