#include "ModuleRegistration.h"

#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../engine/FileCopy.h"
#include "../log/RegistryLookups.h"
#include "../engine/RegistryOps.h"
#include "../engine/SourceCheck.h"
#include "../log/UninstallLog.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "DriverService.h"
#include "ModuleHeaders.h"
#include "platform/Wow64.h"

namespace {

constexpr wchar_t kModulesTitle[] = L"QSSetup Add Algorithms";
constexpr int kNameChars = 64;

void ShowInvalidFolder(const wchar_t* folder) {
  ShowMessage(Shared().mainWindow, folder, L"Source folder is invalid", kErrorBoxFlags);
}

// Calls visit for each file (not folder) of folder + pattern; false when the folder cannot be listed or a visit
// says stop. With `installedFolder` and a manifest, only named files are visited, each by its installed copy.
template <typename Visit>
bool ForEachFile(const wchar_t* folder, const wchar_t* pattern, const wchar_t* installedFolder, bool wow64, Visit visit) {
  wchar_t search[kPathChars];
  if (!FormatFits(search, kPathChars, L"%s%s", folder, pattern)) {
    ShowInvalidFolder(folder);
    return false;
  }
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(search, &entry));
  if (!find) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;  // a folder without such files
    ShowInvalidFolder(folder);
    return false;
  }
  bool result = true;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    wchar_t path[kPathChars];
    if (!FormatFits(path, kPathChars, L"%s%s", folder, entry.cFileName)) continue;
    if (installedFolder && RunHasManifest()) {
      if (!ManifestEntryOfSource(path)) {
        Diag::Line(L"Module scan: %s is not in the manifest; it is not read", path);
        continue;
      }
      if (!FormatFits(path, kPathChars, L"%s%s", installedFolder, entry.cFileName)) continue;
      WowRedirectionGuard redirection(wow64);
      if (Sys::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        Diag::Line(L"Module scan: %s was not installed; it is not read", path);
        continue;
      }
      result = visit(path, entry.cFileName);
      if (!result) break;
      continue;
    }
    result = visit(path, entry.cFileName);
    if (!result) break;
  } while (Sys::FindNextFileW(find.Get(), &entry));
  return result;
}

bool WriteAlgorithmValues(const wchar_t* key, const AlgorithmModuleHeader& header, const wchar_t* displayName,
                          bool oldType) {
  if (!Setup::SetValue(HKEY_LOCAL_MACHINE, key, L"DisplayName", displayName, true, false) ||
      !Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"AlgorithmID", header.algorithmId, false) ||
      !Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"KeyLength", header.keyLength, false) ||
      (oldType && !Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"OldType", 1, false))) {
    return false;
  }
  if (memcmp(header.blockSizeMarker, kBlockSizeMarker, kMarkerBytes) != 0) return true;
  if (!Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"BlockSize", header.blockSize, false)) return false;
  return header.headerSize < sizeof(AlgorithmModuleHeader) || header.lrwKeyLength == 0 ||
         Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"KeyLength_LRW", header.lrwKeyLength, false);
}

// A service under the driver's name that this installation did not make (its log does not record it as made):
// another driver's, such as the system's "disk". Its settings are not the module's to overwrite, nor is it the
// product's to delete at removal.
bool IsServiceOfAnother(const wchar_t* driverName) {
  wchar_t key[kPathChars];
  if (!FormatFits(key, kPathChars, L"%s%s", kServicesKeyPrefix, driverName)) return true;
  if (!KeyExists(HKEY_LOCAL_MACHINE, key)) return false;
  const DWORD made = 0;
  const DWORD machine = GetRootIndex(HKEY_LOCAL_MACHINE);
  return !LogFindRecord(kLogKindService, driverName, &made, false) &&
         !LogFindRecord(kLogKindService | kLogKind64BitSide, driverName, &made, false) &&
         !LogFindRecord(kLogKindRegistryKey, key, &machine, false);
}

}  // namespace

bool RegisterAlgorithmModules(const wchar_t* folder, const wchar_t* keyPath, const wchar_t* installedFolder) {
  return ForEachFile(folder, L"*", installedFolder, IsWow64(), [keyPath](const wchar_t* path, const wchar_t*) {
    return RegisterAlgorithmModule(path, keyPath);
  });
}

bool RegisterAlgorithmModule(const wchar_t* file, const wchar_t* keyPath) {
  AlgorithmModuleHeader header;
  if (!FindModuleHeader(file, kAlgorithmMarker, &header, sizeof header)) return true;
  const bool isNT = Inputs().isNT;
  wchar_t displayName[kNameChars];
  wchar_t driverName[kNameChars];
  HeaderText(header.displayName, sizeof header.displayName, displayName, kNameChars);
  HeaderText(header.driverName, sizeof header.driverName, driverName, kNameChars - 4);
  char narrowName[sizeof header.displayName + 1] = {};
  memcpy(narrowName, header.displayName, sizeof header.displayName);
  const bool oldType = IsOldTypeAlgorithm(narrowName);
  // A name that could leave its folder is no driver of ours.
  if (!driverName[0] || wcspbrk(driverName, L"\\/:*?\"<>|") || lstrcmpW(driverName, L".") == 0 ||
      lstrcmpW(driverName, L"..") == 0) {
    return true;
  }

  if (isNT && IsServiceOfAnother(driverName)) {
    Diag::Line(L"Cipher driver %s skipped: a service of that name exists and is not the product's", driverName);
    return true;
  }

  wchar_t system[kPathChars];
  const UINT systemLength = Sys::GetSystemDirectoryW(system, kPathChars);
  if (systemLength == 0 || systemLength >= kPathChars) return false;
  wchar_t target[kPathChars];
  if (isNT) {
    FormatToBufferF(target, kPathChars, L"%s\\drivers\\%s.sys", system, driverName);
  } else {
    lstrcatW(driverName, L".vxd");
    FormatToBufferF(target, kPathChars, L"%s\\%s", system, driverName);
  }

  bool registered = !isNT || WriteDriverServiceKey(driverName, L"Primary disk", nullptr);
  if (registered) {
    const int keyLength = lstrlenW(keyPath);
    wchar_t key[kPathChars];
    registered = FormatFits(key, kPathChars, L"%s%s%s", keyPath,
                            keyLength > 0 && keyPath[keyLength - 1] == L'\\' ? L"" : L"\\",
                            driverName) &&
                 WriteAlgorithmValues(key, header, displayName, oldType);
  }
  if (!registered) ShowMessage(nullptr, L"Error in updating Windows Registry", kModulesTitle, kErrorBoxFlags);

  const bool copied = CopyIfMissing(target, file, IsWow64());
  if (!registered || !copied) Shared().rebootRequired = 1;
  bool serviceInstalled = true;
  if (isNT) {
    serviceInstalled = InstallDriverService(DriverServiceParams{driverName, L"Primary disk", nullptr, kStartSystem,
                                                                nullptr, nullptr, false, true,
                                                                kServiceKernelDriver});
  }
  return registered && copied && serviceInstalled;
}

bool RegisterKeyGenerators(const wchar_t* folder, const wchar_t* keyPath, const wchar_t* destination,
                           const wchar_t* installedFolder) {
  return ForEachFile(folder, L"*.dll", installedFolder, false, [keyPath, destination](const wchar_t* path, const wchar_t*) {
    KeyGeneratorHeader header;
    if (!FindModuleHeader(path, kKeyGeneratorMarker, &header, sizeof header)) return true;
    wchar_t displayName[kNameChars];
    wchar_t fileName[kNameChars];
    HeaderText(header.displayName, sizeof header.displayName, displayName, kNameChars);
    HeaderText(header.fileName, sizeof header.fileName, fileName, kNameChars);
    if (!fileName[0] || wcspbrk(fileName, L"\\/:*?\"<>|") || lstrcmpW(fileName, L"..") == 0) return true;
    char narrowName[sizeof header.displayName + 1] = {};
    memcpy(narrowName, header.displayName, sizeof header.displayName);

    wchar_t key[kPathChars];
    if (!FormatFits(key, kPathChars, L"%s\\%s", keyPath, fileName)) return false;
    if (!Setup::SetValue(HKEY_LOCAL_MACHINE, key, L"DisplayName", displayName, true, false) ||
        !Setup::SetValue(HKEY_LOCAL_MACHINE, key, L"ImagePath", fileName, false, false) ||
        !Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"KeyGenID", header.keyGeneratorId, false) ||
        (IsOldTypeKeyGenerator(narrowName) && !Setup::SetValueDW(HKEY_LOCAL_MACHINE, key, L"OldType", 1, false))) {
      return false;
    }
    wchar_t target[kPathChars];
    if (!FormatFits(target, kPathChars, L"%s%s", destination, fileName)) return false;
    if (Sys::GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES) return true;
    return Sys::CopyFileW(path, target, FALSE) != FALSE;
  });
}
