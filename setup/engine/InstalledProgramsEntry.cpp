/*
 * Builds, writes, reads and removes the registry key that lists a product among the installed
 * programs. Writing, reading and removing share EntryKey, so they agree on the key as long as they
 * are given the same product name. The uninstall command is put together separately from the
 * registry work, and is complete before the first write.
 */
#include "InstalledProgramsEntry.h"

#include <cwchar>

#include "EngineContext.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../foundation/WString.h"
#include "RegistryLookups.h"
#include "RegistryOps.h"

const wchar_t kInstalledProgramsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

namespace {

// The prefix already ends in a backslash, so the product name becomes the last part of the key
// path.
WString EntryKey(const wchar_t* productName) {
  WString key(kInstalledProgramsKey);
  key.Append(productName);
  return key;
}

}  // namespace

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

bool WriteInstalledProgramsEntry(const wchar_t* productName, const wchar_t* installFolder,
                                 const wchar_t* mainProgramName) {
  if (!productName || !*productName || !installFolder || !mainProgramName) return false;
  wchar_t windowsFolder[MAX_PATH];
  const UINT windowsLength = Sys::GetWindowsDirectoryW(windowsFolder, MAX_PATH);
  // When the buffer is too small, GetWindowsDirectory returns the size it needs instead of
  // failing, hence the upper check.
  if (windowsLength == 0 || windowsLength >= MAX_PATH) return false;
  wchar_t uninstallString[kUninstallStringChars + 1];
  // Done before the key is created, so a command that is too long leaves the registry untouched.
  if (!FormatUninstallString(windowsFolder, installFolder, uninstallString, kUninstallStringChars + 1)) return false;

  const WString key = EntryKey(productName);
  WString displayName(productName);
  displayName.Append(L" ");
  displayName.Append(kProductVersion);
  // The program name is appended directly, which relies on the install folder's closing backslash.
  WString displayIcon(installFolder);
  displayIcon.Append(mainProgramName);
  // Only the key is recorded: removing it takes the values along.
  return Setup::CreateKey(HKEY_LOCAL_MACHINE, key.c_str(), true) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, key.c_str(), L"DisplayName", displayName.c_str(), false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, key.c_str(), L"UninstallString", uninstallString, false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, key.c_str(), L"DisplayIcon", displayIcon.c_str(), false, false);
}

bool RemoveInstalledProgramsEntry(const wchar_t* productName) {
  // An empty name would make EntryKey return the path of the list itself, and the tree deletion
  // would then be aimed at the entries of other programs.
  if (!productName || !*productName) return false;
  return DeleteKeyTree(HKEY_LOCAL_MACHINE, EntryKey(productName).c_str());
}

bool ReadUninstallString(const wchar_t* productName, wchar_t* buffer, DWORD capacityBytes) {
  const DWORD capacityChars = capacityBytes / sizeof(wchar_t);
  if (!buffer || capacityChars == 0) return false;
  buffer[0] = L'\0';
  if (!productName || !*productName) return false;
  UniqueRegKey key;
  if (Sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, EntryKey(productName).c_str(), 0, KEY_QUERY_VALUE, key.Receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  // Rounded down to whole characters: 7 bytes of capacity offer the registry 6.
  DWORD size = capacityChars * sizeof(wchar_t);
  const LONG status =
      Sys::RegQueryValueExW(key.Get(), L"UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (status != ERROR_SUCCESS || type != REG_SZ) {
    // Emptied again because a value of another type has already been copied into the buffer.
    buffer[0] = L'\0';
    return false;
  }
  // The stored text need not carry its terminator; one must fit behind it.
  DWORD chars = size / sizeof(wchar_t);
  if (chars > 0 && buffer[chars - 1] == L'\0') --chars;
  // With room for 4 characters, "abc" plus its terminator gives 3 and fits, while an unterminated
  // "abcd" gives 4 and is refused.
  if (chars >= capacityChars) {
    buffer[0] = L'\0';
    return false;
  }
  buffer[chars] = L'\0';
  return true;
}
