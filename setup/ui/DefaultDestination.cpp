#include "DefaultDestination.h"

#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"

void FormDefaultDestination(const LocalizedRun& run, wchar_t* folder) {
  wchar_t programFiles[kPathChars] = L"C:";
  HKEY key = nullptr;
  if (Sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    DWORD type = 0, size = sizeof programFiles - sizeof(wchar_t);
    wchar_t value[kPathChars] = {};
    if (Sys::RegQueryValueExW(key, L"ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && value[0])
      lstrcpynW(programFiles, value, kPathChars);
    RegCloseKey(key);
  }
  if (!FormatFits(folder, kPathChars, L"%s\\%s\\%s\\", programFiles, run.makerName, run.productName))
    FormatToBufferF(folder, kPathChars, L"C:\\%s\\%s\\", run.makerName, run.productName);
}
