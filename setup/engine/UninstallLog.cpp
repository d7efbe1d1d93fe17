#include "UninstallLog.h"

bool LogAddRecord(DWORD, DWORD, const wchar_t*) {
  // The uninstall log file is not written yet; callers learn that nothing was stored.
  return false;
}
