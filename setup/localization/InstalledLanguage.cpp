/*
 * Locates the language file for a program name. FindInstalledLanguageFile cuts the ending off the
 * name, asks RecordedFolder for the folder stored under it, and for some names tries further keys.
 * In the folder found, a file named after the program wins over langfile.txt. The path is filled
 * only with a file that exists and fits the capacity; otherwise it is left empty once the
 * arguments have passed their check.
 */
#include "InstalledLanguage.h"

#include <cwchar>

#include "LocalizedRun.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"

namespace {

constexpr int kProductPrefixChars = 9;

bool EndsWith(const wchar_t* text, const wchar_t* ending) {
  const int length = lstrlenW(text), endingLength = lstrlenW(ending);
  // The length test comes first, so the pointer never starts before the text.
  return length >= endingLength && lstrcmpiW(text + length - endingLength, ending) == 0;
}

bool ReadFolderValue(HKEY root, const wchar_t* keyPath, wchar_t (&folder)[kPathChars]) {
  UniqueRegKey key;
  if (Sys::RegOpenKeyExW(root, keyPath, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = (kPathChars - 1) * sizeof(wchar_t);
  folder[0] = L'\0';
  if (Sys::RegQueryValueExW(key.Get(), L"TranslationFolder", nullptr, &type, reinterpret_cast<BYTE*>(folder),
                            &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  // A stored string may lack its NUL, so one is set where the data ends: 20 bytes put it at
  // folder[10].
  folder[size / sizeof(wchar_t) < kPathChars ? size / sizeof(wchar_t) : kPathChars - 1] = L'\0';
  // An empty value counts as not recorded, so RecordedFolder moves on from the user's hive to the
  // machine's.
  return folder[0] != L'\0';
}

// "TranslationFolder" of SOFTWARE\<maker>\<name>, in the current user's hive, else the machine's.
bool RecordedFolder(const wchar_t* name, wchar_t (&folder)[kPathChars]) {
  wchar_t keyPath[kPathChars];
  if (!FormatFits(keyPath, kPathChars, L"SOFTWARE\\%s\\%s", Localized().makerName, name))
    return false;
  return ReadFolderValue(HKEY_CURRENT_USER, keyPath, folder) || ReadFolderValue(HKEY_LOCAL_MACHINE, keyPath, folder);
}

bool FirstMakerSubKey(wchar_t (&name)[kPathChars]) {
  UniqueRegKey key;
  if (Sys::RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Tarvel", 0, KEY_ENUMERATE_SUB_KEYS, key.Receive()) !=
      ERROR_SUCCESS)
    return false;
  DWORD chars = kPathChars;
  return Sys::RegEnumKeyExW(key.Get(), 0, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool FileExists(const wchar_t* path) {
  const DWORD attributes = Sys::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool FindInstalledLanguageFile(const wchar_t* programName, wchar_t* path, int capacity) {
  if (!programName || !path || capacity < 1) return false;
  path[0] = L'\0';
  wchar_t name[kPathChars];
  lstrcpynW(name, programName, kPathChars);
  // Both endings have four characters, so "Tool.exe" becomes "Tool".
  if (EndsWith(name, L".exe") || EndsWith(name, L".dll")) name[lstrlenW(name) - 4] = L'\0';

  wchar_t folder[kPathChars];
  bool found = RecordedFolder(name, folder);
  const LocalizedRun& app = Localized();
  // A name that shares its first nine characters with the product name, ignoring case, gets no
  // fallback: only its own key counts.
  if (!found && _wcsnicmp(name, app.productName, kProductPrefixChars) != 0) {
    found = RecordedFolder(app.productName, folder) || RecordedFolder(L"QSWipe", folder);
    wchar_t subKey[kPathChars];
    // The ending is tested on programName because name has already lost it. This last resort takes
    // the first subkey listed, and never for an .exe.
    if (!found && !EndsWith(programName, L".exe") && FirstMakerSubKey(subKey)) found = RecordedFolder(subKey, folder);
  }
  if (!found) return false;
  const int length = lstrlenW(folder);
  // ReadFolderValue refuses empty text, so length is at least 1 here.
  if (folder[length - 1] != L'\\') {
    if (length + 1 >= kPathChars) return false;
    lstrcatW(folder, L"\\");
  }
  wchar_t candidate[kPathChars];
  if (FormatFits(candidate, kPathChars, L"%s%s.txt", folder, name) && FileExists(candidate) &&
      lstrlenW(candidate) < capacity) {
    lstrcpyW(path, candidate);
    return true;
  }
  if (FormatFits(candidate, kPathChars, L"%slangfile.txt", folder) && FileExists(candidate) &&
      lstrlenW(candidate) < capacity) {
    lstrcpyW(path, candidate);
    return true;
  }
  return false;
}
