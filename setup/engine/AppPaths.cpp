#include "AppPaths.h"

#include <cwchar>

#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../foundation/WString.h"
#include "../platform/Wow64.h"
#include "log/RegistryLookups.h"
#include "RegistryOps.h"

const wchar_t kAppPathsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

namespace {

bool WriteAppPath(DWORD view, const wchar_t* keyPath, const wchar_t* programPath, const wchar_t* folder) {
  return Setup::CreateKey(HKEY_LOCAL_MACHINE, view, keyPath, true) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, view, keyPath, L"", programPath, false, false) &&
         Setup::SetValue(HKEY_LOCAL_MACHINE, view, keyPath, L"Path", folder, false, false);
}

// Removes the entry from one view. Gone counts as removed: where both views share the key, the second
// deletion finds nothing left.
bool RemoveAppPath(DWORD view, const wchar_t* keyPath) {
  if (DeleteKeyTree(HKEY_LOCAL_MACHINE, view, keyPath)) return true;
  UniqueRegKey key;
  return Sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, SystemViewAccess(view) | KEY_QUERY_VALUE,
                            key.Receive()) == ERROR_FILE_NOT_FOUND;
}

}  // namespace

bool RegisterAppPath(const wchar_t* programPath, bool install) {
  if (!programPath) return false;
  const wchar_t* lastBackslash = wcsrchr(programPath, L'\\');
  // The entry is keyed by the file name and points at its folder: both parts are needed.
  if (!lastBackslash || lastBackslash[1] == L'\0') return false;
  WString keyPath(kAppPathsKey);
  keyPath.Append(lastBackslash + 1);
  // A 64-bit Windows keeps a second list for 64-bit programs.
  const bool bothViews = IsWow64();
  if (!install) {
    const bool removed = RemoveAppPath(kRegViewDefault, keyPath.c_str());
    return (!bothViews || RemoveAppPath(kRegView64, keyPath.c_str())) && removed;
  }
  const WString folder(programPath, static_cast<int>(lastBackslash - programPath));
  if (!WriteAppPath(kRegViewDefault, keyPath.c_str(), programPath, folder.c_str())) return false;
  return !bothViews || WriteAppPath(kRegView64, keyPath.c_str(), programPath, folder.c_str());
}
