#include "UndoRegistry.h"

#include <cwchar>

#include "RegistryScope.h"
#include "engine/RegistryLookups.h"
#include "engine/RegistryRoots.h"
#include "engine/SharedCount.h"
#include "foundation/Handles.h"
#include "foundation/TextLayer.h"
#include "system/Wow64.h"

namespace {

constexpr wchar_t kAppInitKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr wchar_t kAppInitValue[] = L"AppInit_DLLs";
constexpr wchar_t kZavudName[] = L"zavud.dll";
constexpr wchar_t kServicesKey[] = L"System\\CurrentControlSet\\Services\\";
constexpr wchar_t kUpperFilters[] = L"UpperFilters";
// Lists are read into buffers of this many characters; a longer one is left as it is rather than cut.
constexpr DWORD kListChars = 2048;
constexpr int kKeyChars = 512;

struct ClassFilter {
  const wchar_t* driver;
  const wchar_t* classKey;
};
constexpr ClassFilter kDiskFilter = {L"qsfnt",
                                     L"System\\CurrentControlSet\\Control\\Class\\{4D36E967-E325-11CE-BFC1-08002BE10318}"};
constexpr ClassFilter kKeyboardFilter = {
    L"mhk", L"System\\CurrentControlSet\\Control\\Class\\{4D36E96B-E325-11CE-BFC1-08002BE10318}"};
constexpr ClassFilter kMouseFilter = {L"moh",
                                      L"System\\CurrentControlSet\\Control\\Class\\{4D36E96F-E325-11CE-BFC1-08002BE10318}"};

DWORD ViewOf(const LogRecord& record) { return Is64BitSide(record) ? kRegView64 : kRegViewDefault; }

bool OpenKey(HKEY root, DWORD view, const wchar_t* keyPath, REGSAM access, UniqueRegKey& key) {
  return Sys::RegOpenKeyExW(root, keyPath, 0, SystemViewAccess(view) | access, key.Receive()) == ERROR_SUCCESS;
}

bool KeyExistsInView(HKEY root, DWORD view, const wchar_t* keyPath) {
  UniqueRegKey key;
  return OpenKey(root, view, keyPath, KEY_QUERY_VALUE, key);
}

bool UndoKey(HKEY root, DWORD view, const wchar_t* keyPath) {
  if (!KeyExistsInView(root, view, keyPath)) return true;
  return DeleteKeyTree(root, view, keyPath) || !KeyExistsInView(root, view, keyPath);
}

// "key path\value name": the value name is what follows the last backslash.
bool UndoValue(HKEY root, DWORD view, const wchar_t* text) {
  const wchar_t* separator = wcsrchr(text, L'\\');
  if (!separator || separator == text || separator - text >= kKeyChars) return false;
  wchar_t keyPath[kKeyChars];
  lstrcpynW(keyPath, text, static_cast<int>(separator - text) + 1);
  if (!MayDeleteRegistryValue(root, keyPath, separator + 1)) return false;
  if (!ValueExists(root, view, keyPath, separator + 1)) return true;
  return DeleteValue(root, view, keyPath, separator + 1) || !ValueExists(root, view, keyPath, separator + 1);
}

// The product key: its unnamed value goes, and the key too once nothing else is in it. The setup sets the value
// in the 64-bit view as well on a 64-bit Windows, under the same one record.
bool UndoProductKeyInView(HKEY root, DWORD view, const wchar_t* keyPath) {
  if (!KeyExistsInView(root, view, keyPath)) return true;
  if (ValueExists(root, view, keyPath, L"") && !DeleteValue(root, view, keyPath, L"")) return false;
  UniqueRegKey key;
  if (!OpenKey(root, view, keyPath, KEY_READ, key)) return false;
  // Empty when neither a first subkey nor a first value can be found.
  wchar_t name[kKeyChars];
  DWORD nameChars = kKeyChars;
  const LONG subkey = Sys::RegEnumKeyExW(key.Get(), 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
  nameChars = kKeyChars;
  const LONG value = Sys::RegEnumValueW(key.Get(), 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
  key.Reset();
  if (subkey != ERROR_NO_MORE_ITEMS || value != ERROR_NO_MORE_ITEMS) return true;  // still used by something else
  return DeleteKeyTree(root, view, keyPath);
}

bool UndoProductKey(HKEY root, const LogRecord& record) {
  bool ok = UndoProductKeyInView(root, ViewOf(record), record.text);
  if (!Is64BitSide(record) && IsWow64()) ok = UndoProductKeyInView(root, kRegView64, record.text) && ok;
  return ok;
}

bool UndoZavud(const LogRecord& record) {
  const DWORD view = ViewOf(record);
  UniqueRegKey key;
  if (!OpenKey(HKEY_LOCAL_MACHINE, view, kAppInitKey, KEY_QUERY_VALUE | KEY_SET_VALUE, key)) {
    return !KeyExistsInView(HKEY_LOCAL_MACHINE, view, kAppInitKey);
  }
  wchar_t list[kListChars + 1] = {};
  DWORD type = 0;
  DWORD bytes = kListChars * sizeof(wchar_t);
  const LONG read = Sys::RegQueryValueExW(key.Get(), kAppInitValue, nullptr, &type, reinterpret_cast<BYTE*>(list),
                                          &bytes);
  if (read == ERROR_FILE_NOT_FOUND) return true;
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  list[bytes / sizeof(wchar_t) < kListChars ? bytes / sizeof(wchar_t) : kListChars] = L'\0';
  if (!RemoveListedName(list, kZavudName)) return true;
  const DWORD newBytes = static_cast<DWORD>((wcslen(list) + 1) * sizeof(wchar_t));
  return Sys::RegSetValueExW(key.Get(), kAppInitValue, 0, type, reinterpret_cast<const BYTE*>(list), newBytes) ==
         ERROR_SUCCESS;
}

bool RemoveFromUpperFilters(const ClassFilter& filter) {
  UniqueRegKey key;
  if (!OpenKey(HKEY_LOCAL_MACHINE, kRegViewDefault, filter.classKey, KEY_QUERY_VALUE | KEY_SET_VALUE, key))
    return !KeyExistsInView(HKEY_LOCAL_MACHINE, kRegViewDefault, filter.classKey);
  // Two spare terminators: a list stored without its closing NULs still ends inside the buffer.
  wchar_t list[kListChars + 2] = {};
  DWORD type = 0;
  DWORD bytes = kListChars * sizeof(wchar_t);
  const LONG read = Sys::RegQueryValueExW(key.Get(), kUpperFilters, nullptr, &type, reinterpret_cast<BYTE*>(list),
                                          &bytes);
  if (read == ERROR_FILE_NOT_FOUND) return true;
  if (read != ERROR_SUCCESS || type != REG_MULTI_SZ) return false;
  if (!RemoveMultiStringEntry(list, &bytes, filter.driver)) return true;
  return Sys::RegSetValueExW(key.Get(), kUpperFilters, 0, type, reinterpret_cast<const BYTE*>(list), bytes) ==
         ERROR_SUCCESS;
}

// The filter leaves the class list first, so that Windows never loads a filter whose service key is gone; then the
// service key goes. A driver file still counted by another installation keeps its registration.
bool UndoClassFilter(const ClassFilter& filter) {
  wchar_t system[MAX_PATH];
  const UINT length = Sys::GetSystemDirectoryW(system, MAX_PATH);
  if (length > 0 && length + 24 < MAX_PATH) {
    wchar_t driverFile[MAX_PATH];
    wsprintfW(driverFile, L"%s\\drivers\\%s.sys", system, filter.driver);
    const DWORD count = GetSharedCount(driverFile);
    if (count != kSharedCountError && count >= 2) return true;
  }
  if (!RemoveFromUpperFilters(filter)) return false;
  wchar_t serviceKey[kKeyChars];
  wsprintfW(serviceKey, L"%s%s", kServicesKey, filter.driver);
  return UndoKey(HKEY_LOCAL_MACHINE, kRegViewDefault, serviceKey);
}

bool IsBlankOrComma(wchar_t c) { return c == L' ' || c == L','; }

}  // namespace

bool RemoveListedName(wchar_t* list, const wchar_t* name) {
  const size_t nameLength = wcslen(name);
  bool removed = false;
  size_t i = 0;
  while (list[i]) {
    if (IsBlankOrComma(list[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (list[end] && !IsBlankOrComma(list[end])) ++end;
    if (end - i == nameLength && _wcsnicmp(list + i, name, nameLength) == 0) {
      // The blank before the name goes with it; at the start of the list, the blank after it.
      size_t from = i;
      size_t to = end;
      if (from > 0) --from;
      else if (list[to]) ++to;
      wmemmove(list + from, list + to, wcslen(list + to) + 1);
      removed = true;
      i = from;
      continue;
    }
    i = end;
  }
  return removed;
}

bool RemoveMultiStringEntry(wchar_t* multiString, DWORD* bytes, const wchar_t* name) {
  const size_t chars = *bytes / sizeof(wchar_t);
  size_t read = 0;
  size_t write = 0;
  bool removed = false;
  while (read < chars && multiString[read]) {
    size_t length = 0;
    while (read + length < chars && multiString[read + length]) ++length;
    if (lstrcmpiW(multiString + read, name) == 0) {
      removed = true;
    } else {
      wmemmove(multiString + write, multiString + read, length);
      write += length;
      multiString[write++] = L'\0';
    }
    read += length + 1;
  }
  multiString[write++] = L'\0';  // the list's closing NUL
  if (removed) *bytes = static_cast<DWORD>(write * sizeof(wchar_t));
  return removed;
}

bool UndoRegistryRecord(const LogRecord& record, UndoContext&) {
  switch (KindOf(record)) {
    case kLogKindRegistryKey:
    case kLogKindRegistryValue:
    case kLogKindProductKeyDefault: {
      const HKEY root = RootFromIndex(record.value);
      if (!root) return false;
      if (KindOf(record) != kLogKindRegistryValue && !MayDeleteRegistryKey(root, record.text)) return false;
      if (KindOf(record) == kLogKindRegistryKey) return UndoKey(root, ViewOf(record), record.text);
      if (KindOf(record) == kLogKindRegistryValue) return UndoValue(root, ViewOf(record), record.text);
      return UndoProductKey(root, record);
    }
    case kLogKindZavud:
      return UndoZavud(record);
    case kLogKindInputFilters: {
      const bool keyboard = UndoClassFilter(kKeyboardFilter);
      return UndoClassFilter(kMouseFilter) && keyboard;
    }
    case kLogKindVolumeFilter:
      return UndoClassFilter(kDiskFilter);
    default:
      return false;
  }
}
