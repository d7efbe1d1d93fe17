#include "InstallationMarks.h"

#include "../log/UninstallLog.h"

const wchar_t kInstallationCompleteNote[] = L"InstallationComplete";

bool MarkInstallationComplete() { return LogAddText(kInstallationCompleteNote, 0); }
