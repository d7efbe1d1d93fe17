#include "RegistryRecords.h"

#include <algorithm>
#include <cwchar>

#include "ClassFilterDriver.h"
#include "RegistryScope.h"
#include "log/RegistryLookups.h"
#include "log/RegistryRoots.h"
#include "foundation/Handles.h"
#include "foundation/TextLayer.h"
#include "platform/Wow64.h"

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

// A registry link on the way to the key (the key itself included) would lead the deletion to another key: links are
// refused at every level, except those the system itself keeps on the way to the product's places.
bool HasLinkOnTheWay(HKEY root, DWORD view, const wchar_t* keyPath) {
  if (Sys::IsNarrowPlatform()) return false;  // the 95/98/Me family has no links
  const size_t length = wcsnlen(keyPath, kKeyChars);
  if (length >= kKeyChars) return true;
  wchar_t prefix[kKeyChars];
  for (size_t end = 1; end <= length; ++end) {
    if (end < length && keyPath[end] != L'\\') continue;
    wmemcpy(prefix, keyPath, end);
    prefix[end] = L'\0';
    UniqueRegKey key;
    const LONG opened =
        Sys::RegOpenKeyExW(root, prefix, REG_OPTION_OPEN_LINK, SystemViewAccess(view) | KEY_QUERY_VALUE, key.Receive());
    if (opened == ERROR_FILE_NOT_FOUND) return false;  // nothing further down exists
    if (opened != ERROR_SUCCESS) return true;
    DWORD type = REG_NONE;
    if (Sys::RegQueryValueExW(key.Get(), L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
        type == REG_LINK && !IsSystemRegistryLink(root, prefix)) {
      return true;
    }
  }
  return false;
}

// Holds no value anywhere in its tree: only keys made on the way, such as the "shellex" lists that setups before
// the container records left unrecorded below a class recorded as a tree. Another product's entry always has a
// value (a handler its class id, a verb its command). A registry link holds one too.
bool HoldsNoValue(HKEY root, DWORD view, const wchar_t* keyPath, int depth) {
  if (depth > 8) return false;
  UniqueRegKey key;
  if (!OpenKey(root, view, keyPath, KEY_READ, key)) return false;
  wchar_t name[kKeyChars];
  DWORD nameChars = kKeyChars;
  // An empty unnamed value is no entry: it is the mark the product family sets on the maker's key.
  for (DWORD index = 0;; ++index) {
    nameChars = kKeyChars;
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    const LONG status = Sys::RegEnumValueW(key.Get(), index, name, &nameChars, nullptr, &type, nullptr, &bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || nameChars != 0 || type != REG_SZ || bytes > sizeof(wchar_t)) return false;
  }
  for (DWORD index = 0;; ++index) {
    nameChars = kKeyChars;
    const LONG status = Sys::RegEnumKeyExW(key.Get(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return true;
    wchar_t subkey[kKeyChars];
    if (status != ERROR_SUCCESS || wcslen(keyPath) + 1 + nameChars >= kKeyChars) return false;
    wsprintfW(subkey, L"%s\\%s", keyPath, name);
    if (!HoldsNoValue(root, view, subkey, depth + 1)) return false;
  }
}

// Records of the same value: kind 16 or 27, the same root, side and text (ignoring case).
bool SameValue(const LogRecord& a, const LogRecord& b) {
  return a.value == b.value && Is64BitSide(a) == Is64BitSide(b) && lstrcmpiW(a.text, b.text) == 0;
}

ValueThereBefore* FindValueThereBefore(const LogRecord& record, UndoContext& context) {
  for (ValueThereBefore& value : context.valuesThereBefore)
    if (SameValue(value.record, record)) return &value;
  return nullptr;
}

// Puts the earlier data back into a value that was there before the installation. Without its whole data (an older
// record, data too long to record) the value is kept as it is: it was not the installation's to delete. A key that
// is gone meanwhile is not made again.
bool PutValueBack(HKEY root, ValueThereBefore& value) {
  if (value.putBack) return true;
  const LogRecord& record = value.record;
  const wchar_t* separator = wcsrchr(record.text, L'\\');
  if (!separator || separator == record.text || separator - record.text >= kKeyChars) return false;
  wchar_t keyPath[kKeyChars];
  lstrcpynW(keyPath, record.text, static_cast<int>(separator - record.text) + 1);
  const wchar_t* valueName = separator + 1;
  const DWORD view = ViewOf(record);
  if (!MayDeleteRegistryValue(root, keyPath, valueName) || HasLinkOnTheWay(root, view, keyPath)) return false;
  value.putBack = true;
  if (!value.data.whole) return true;
  UniqueRegKey key;
  if (!OpenKey(root, view, keyPath, KEY_SET_VALUE, key)) return !KeyExistsInView(root, view, keyPath);
  const EarlierValueData& data = value.data;
  return Sys::RegSetValueExW(key.Get(), valueName, 0, data.type, data.bytes.empty() ? nullptr : data.bytes.data(),
                             static_cast<DWORD>(data.bytes.size())) == ERROR_SUCCESS;
}

size_t Depth(const LogRecord& record) {
  return static_cast<size_t>(std::count(record.text, record.text + wcslen(record.text), L'\\'));
}

// Kept for the end of the run, once only per key and view.
bool DeferContainer(const LogRecord& record, UndoContext& context) {
  for (const LogRecord& held : context.containers)
    if (held.value == record.value && Is64BitSide(held) == Is64BitSide(record) && lstrcmpiW(held.text, record.text) == 0)
      return true;
  context.containers.push_back(record);
  return true;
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
  if (!MayDeleteRegistryValue(root, keyPath, separator + 1) || HasLinkOnTheWay(root, view, keyPath)) return false;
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
  if (JudgeClassFilterDriver(filter.driver, MissingDriverFile::CountsAsStored).countedElsewhere) return true;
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

bool UndoRegistryRecord(const LogRecord& record, UndoContext& context) {
  switch (KindOf(record)) {
    case kLogKindRegistryKey:
    case kLogKindRegistryContainer:
    case kLogKindRegistryValue:
    case kLogKindProductKeyDefault: {
      const HKEY root = RootFromIndex(record.value);
      if (!root) return false;
      const DWORD kind = KindOf(record);
      if (kind == kLogKindRegistryValue) {
        // A value that was there before is put back through its own record, not deleted.
        if (FindValueThereBefore(record, context)) return true;
        return UndoValue(root, ViewOf(record), record.text);
      }
      // A key of the product goes as a tree. A container on the way to one (recorded as such, or as a key by
      // setups before that record kind) goes only when it is empty, at the end.
      if (kind == kLogKindRegistryKey && MayDeleteRegistryKey(root, record.text)) {
        return !HasLinkOnTheWay(root, ViewOf(record), record.text) && UndoKey(root, ViewOf(record), record.text);
      }
      if (!MayRemoveEmptyRegistryKey(root, record.text)) return false;
      if (kind != kLogKindProductKeyDefault) return DeferContainer(record, context);
      return !HasLinkOnTheWay(root, ViewOf(record), record.text) && UndoProductKey(root, record);
    }
    case kLogKindRegistryValueThereBefore: {
      const HKEY root = RootFromIndex(record.value);
      if (!root) return false;
      ValueThereBefore* value = FindValueThereBefore(record, context);
      // Not the value's first record: an earlier run of this installation wrote the value, which goes with that
      // run's record.
      if (!value) return true;
      return PutValueBack(root, *value);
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

void NoteValuesThereBefore(const std::vector<LogRecord>& records, UndoContext& context) {
  EarlierValueCollector collector;
  std::vector<const LogRecord*> first;
  for (const LogRecord& record : records) {
    EarlierValueData data = collector.Take(record);
    const DWORD kind = KindOf(record);
    if (kind != kLogKindRegistryValue && kind != kLogKindRegistryValueThereBefore) continue;
    bool seen = false;
    for (const LogRecord* earlier : first) seen = seen || SameValue(*earlier, record);
    if (seen) continue;
    first.push_back(&record);
    if (kind == kLogKindRegistryValueThereBefore) context.valuesThereBefore.push_back({record, std::move(data), false});
  }
}

bool RemoveEmptyContainers(UndoContext& context, void (*report)(const LogRecord&, bool)) {
  std::stable_sort(context.containers.begin(), context.containers.end(),
                   [](const LogRecord& a, const LogRecord& b) { return Depth(a) > Depth(b); });
  bool ok = true;
  for (const LogRecord& record : context.containers) {
    const HKEY root = RootFromIndex(record.value);
    const DWORD view = ViewOf(record);
    bool done = true;
    if (HasLinkOnTheWay(root, view, record.text)) {
      done = false;
    } else if (KeyExistsInView(root, view, record.text) && HoldsNoValue(root, view, record.text, 0)) {
      // Still holding another product's entries, it stays: that is what a container is kept for.
      done = DeleteKeyTree(root, view, record.text) || !KeyExistsInView(root, view, record.text);
    }
    if (!done) {
      ++context.failures;
      ok = false;
    }
    report(record, done);
  }
  context.containers.clear();
  return ok;
}
