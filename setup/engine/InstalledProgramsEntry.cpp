#include "InstalledProgramsEntry.h"

#include <cwchar>

#include "log/EngineContext.h"
#include "FileVersion.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../foundation/WString.h"
#include "log/RegistryLookups.h"
#include "RegistryOps.h"

namespace {

// Bytes of the files below `folder` (ending in a backslash). Links are not entered: what they point at is not
// this installation's.
ULONGLONG BytesBelow(const wchar_t* folder, int depth) {
  if (depth > 32) return 0;
  WString pattern(folder);
  pattern.Append(L"*");
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(pattern.c_str(), &entry));
  if (!find) return 0;
  ULONGLONG total = 0;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (lstrcmpW(entry.cFileName, L".") == 0 || lstrcmpW(entry.cFileName, L"..") == 0) continue;
      WString sub(folder);
      sub.Append(entry.cFileName);
      sub.Append(L"\\");
      if (sub.Length() < kPathChars) total += BytesBelow(sub.c_str(), depth + 1);
    } else {
      total += (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    }
  } while (Sys::FindNextFileW(find.Get(), &entry));
  return total;
}

DWORD KilobytesBelow(const wchar_t* folder) {
  const ULONGLONG kilobytes = (BytesBelow(folder, 0) + 1023) / 1024;
  return kilobytes > MAXDWORD ? MAXDWORD : static_cast<DWORD>(kilobytes);
}

// The installed main program's file version ("8.0.1"), else the product version.
void FullVersion(const wchar_t* mainProgram, wchar_t (&version)[64]) {
  DWORD capacity = ARRAYSIZE(version);
  if (!GetFileVersionString(mainProgram, version, &capacity, L"FileVersion", 0) || version[0] == L'\0')
    lstrcpynW(version, kProductVersion, ARRAYSIZE(version));
}

bool WriteToday(const wchar_t* key) {
  SYSTEMTIME today;
  GetLocalTime(&today);
  wchar_t date[16];
  FormatToBufferF(date, ARRAYSIZE(date), L"%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
  return Setup::SetValue(HKEY_LOCAL_MACHINE, key, L"InstallDate", date, false, false);
}

}  // namespace

void SplitMajorMinor(const wchar_t* version, DWORD* major, DWORD* minor) {
  DWORD numbers[2] = {0, 0};
  const wchar_t* p = version ? version : L"";
  for (DWORD& number : numbers) {
    // Up to nine digits: a longer run is no version number anyone writes, and cannot overflow.
    for (int digits = 0; *p >= L'0' && *p <= L'9'; ++p)
      if (++digits <= 9) number = number * 10 + static_cast<DWORD>(*p - L'0');
    if (*p != L'.') break;
    ++p;
  }
  *major = numbers[0];
  *minor = numbers[1];
}

bool FormatUninstallString(const wchar_t* windowsFolder, const wchar_t* installFolder, wchar_t* buffer,
                           int capacity) {
  if (!buffer || capacity <= 0) return false;
  buffer[0] = L'\0';
  if (!windowsFolder || !installFolder) return false;
  // A drive root comes with its backslash; the format adds one of its own.
  size_t windowsLength = wcslen(windowsFolder);
  // "C:\" is cut to "C:", so that the separator added below does not double.
  if (windowsLength > 0 && windowsFolder[windowsLength - 1] == L'\\') --windowsLength;
  // "\"%s\\%s\" %s%s": the uninstaller in quotes, a blank, the full path of the log.
  WString text(L"\"");
  text.Append(windowsFolder, static_cast<int>(windowsLength));
  text.Append(L"\\");
  text.Append(kUninstallerName);
  text.Append(L"\" ");
  text.Append(installFolder);
  text.Append(kUninstallLogName);
  // Length() leaves out the terminator, so equality is already too long: 525 characters need a
  // capacity of 526.
  if (text.Length() >= capacity) return false;
  wmemcpy(buffer, text.c_str(), text.Length() + 1);
  return true;
}

bool WriteInstalledProgramsEntry(const wchar_t* productName, const wchar_t* publisher, const wchar_t* installFolder,
                                 const wchar_t* mainProgramName) {
  if (!productName || !*productName || !publisher || !installFolder || !mainProgramName) return false;
  wchar_t windowsFolder[MAX_PATH];
  const UINT windowsLength = Sys::GetWindowsDirectoryW(windowsFolder, MAX_PATH);
  if (windowsLength == 0 || windowsLength >= MAX_PATH) return false;
  wchar_t uninstallString[kUninstallStringChars + 1];
  if (!FormatUninstallString(windowsFolder, installFolder, uninstallString, kUninstallStringChars + 1)) return false;

  const WString key = InstalledProgramsEntryKey(productName);
  WString displayName(productName);
  displayName.Append(L" ");
  displayName.Append(kProductVersion);
  WString displayIcon(installFolder);
  displayIcon.Append(mainProgramName);
  WString quietUninstallString(uninstallString);
  quietUninstallString.Append(L" -S");
  wchar_t version[64];
  FullVersion(displayIcon.c_str(), version);
  DWORD major = 0, minor = 0;
  SplitMajorMinor(version, &major, &minor);
  // Only the key is recorded: removing it takes the values along.
  const wchar_t* k = key.c_str();
  return Setup::CreateKey(HKEY_LOCAL_MACHINE, k, true) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, k, L"DisplayName", displayName.c_str(), false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, k, L"UninstallString", uninstallString, false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, k, L"DisplayIcon", displayIcon.c_str(), false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, k, L"DisplayVersion", version, false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, k, L"Publisher", publisher, false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, k, L"InstallLocation", installFolder, false, false) &&
         WriteToday(k) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, k, L"EstimatedSize", KilobytesBelow(installFolder), false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, k, L"QuietUninstallString", quietUninstallString.c_str(), false,
                         false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, k, L"NoModify", 1, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, k, L"NoRepair", 1, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, k, L"VersionMajor", major, false) &&
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, k, L"VersionMinor", minor, false);
}

bool ReadUninstallString(const wchar_t* productName, wchar_t* buffer, DWORD capacityBytes) {
  const DWORD capacityChars = capacityBytes / sizeof(wchar_t);
  if (!buffer || capacityChars == 0) return false;
  buffer[0] = L'\0';
  if (!productName || !*productName) return false;
  UniqueRegKey key;
  if (Sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, InstalledProgramsEntryKey(productName).c_str(), 0, KEY_QUERY_VALUE,
                         key.Receive()) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  DWORD size = capacityChars * sizeof(wchar_t);
  const LONG status =
      Sys::RegQueryValueExW(key.Get(), L"UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (status != ERROR_SUCCESS || type != REG_SZ) {
    buffer[0] = L'\0';
    return false;
  }
  // The stored text need not carry its terminator; one must fit behind it.
  DWORD chars = size / sizeof(wchar_t);
  if (chars > 0 && buffer[chars - 1] == L'\0') --chars;
  if (chars >= capacityChars) {
    buffer[0] = L'\0';
    return false;
  }
  buffer[chars] = L'\0';
  return true;
}
