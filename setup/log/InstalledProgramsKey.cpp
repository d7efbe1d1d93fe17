#include "InstalledProgramsKey.h"

#include "RegistryLookups.h"

const wchar_t kInstalledProgramsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

WString InstalledProgramsEntryKey(const wchar_t* productName) {
  WString key(kInstalledProgramsKey);
  key.Append(productName);
  return key;
}

bool RemoveInstalledProgramsEntry(const wchar_t* productName) {
  if (!productName || !*productName) return false;
  return DeleteKeyTree(HKEY_LOCAL_MACHINE, InstalledProgramsEntryKey(productName).c_str());
}
