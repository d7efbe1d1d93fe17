#include "ClassFilters.h"

#include <cstring>

#include "../log/EngineContext.h"
#include "../log/EngineMessages.h"
#include "../engine/FileCopy.h"
#include "../platform/SharedCount.h"
#include "../platform/FileMoves.h"
#include "log/records/ClassFilterDriver.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "platform/Wow64.h"

const ClassFilterRow ClassFilterTable[4] = {
    {"qsfnt", "System\\CurrentControlSet\\Control\\Class\\{4D36E967-E325-11CE-BFC1-08002BE10318}"},
    {"moh", "System\\CurrentControlSet\\Control\\Class\\{4D36E96F-E325-11CE-BFC1-08002BE10318}"},
    {"mhk", "System\\CurrentControlSet\\Control\\Class\\{4D36E96B-E325-11CE-BFC1-08002BE10318}"},
    {"fsh", nullptr},
};

namespace {

constexpr char kServicesPrefix[] = "System\\CurrentControlSet\\Services\\";
constexpr char kUpperFilters[] = "UpperFilters";
constexpr char kQsfnt[] = "qsfnt";
constexpr char kMhk[] = "mhk";
constexpr char kMoh[] = "moh";
constexpr char kKbdclass[] = "kbdclass";
constexpr int kKeyChars = 300;

bool SameAsciiIgnoringCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One list as read from the registry: its bytes (a spare NUL behind the buffer's end), length and type.
struct ClassList {
  char bytes[kClassListBytes + 2] = {};
  DWORD length = 0;
  DWORD type = REG_MULTI_SZ;
};

bool ReadList(HKEY key, ClassList& list, DWORD capacity = kClassListBytes, DWORD offset = 0) {
  list.length = capacity - offset;
  return RegQueryValueExA(key, kUpperFilters, nullptr, &list.type, reinterpret_cast<BYTE*>(list.bytes + offset),
                          &list.length) == ERROR_SUCCESS;
}

bool WriteList(HKEY key, const char* bytes, DWORD length, DWORD type) {
  return RegSetValueExA(key, kUpperFilters, 0, type, reinterpret_cast<const BYTE*>(bytes), length) == ERROR_SUCCESS;
}

bool OpenClassKey(const char* classKey, UniqueRegKey& key) {
  return classKey && classKey[0] &&
         RegOpenKeyExA(HKEY_LOCAL_MACHINE, classKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.Receive()) ==
             ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const char* name, DWORD number) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) ==
         ERROR_SUCCESS;
}

// The service key of a class filter: kernel driver, normal error control, the given start type.
bool CreateFilterServiceKey(const char* name, DWORD start, const char* group) {
  char path[kKeyChars];
  wsprintfA(path, "%s%s", kServicesPrefix, name);
  UniqueRegKey key;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(),
                      &disposition) != ERROR_SUCCESS) {
    return false;
  }
  SetNumber(key.Get(), "Type", 1);
  SetNumber(key.Get(), "ErrorControl", 1);
  SetNumber(key.Get(), "Start", start);
  if (group) {
    RegSetValueExA(key.Get(), "Group", 0, REG_SZ, reinterpret_cast<const BYTE*>(group),
                   static_cast<DWORD>(strlen(group)));
  }
  return true;
}

// Appends name as the list's last entry. False when the longer list would not fit the buffer.
bool AppendEntry(ClassList& list, const char* name) {
  DWORD end = list.length < kClassListBytes ? list.length : kClassListBytes;
  while (end > 0 && list.bytes[end - 1] == '\0') --end;  // behind the last entry's text
  const DWORD nameLength = static_cast<DWORD>(strlen(name));
  const DWORD start = end > 0 ? end + 1 : 0;
  const DWORD newLength = start + nameLength + 2;  // the entry's NUL and the list's closing NUL
  if (newLength > kClassListBytes) return false;
  if (end > 0) list.bytes[end] = '\0';
  memcpy(list.bytes + start, name, nameLength);
  list.bytes[start + nameLength] = '\0';
  list.bytes[start + nameLength + 1] = '\0';
  list.length = newLength;
  return true;
}

// Adds one input filter to its class list unless listed. False on a class key, read or write that fails.
bool ListInputFilter(const char* name) {
  UniqueRegKey key;
  if (!OpenClassKey(ClassKeyOf(name), key)) return false;
  ClassList list;
  if (!ReadList(key.Get(), list)) return false;
  if (FindMultiSzEntry(list.bytes, list.length, name) >= 0) return true;
  return AppendEntry(list, name) && WriteList(key.Get(), list.bytes, list.length, list.type);
}

void RollBackInputFilters() {
  RemoveClassFilterDriver(kMhk, false);
  RemoveClassFilterDriver(kMoh, false);
}

bool FileExistsNatively(const wchar_t* path) {
  WowRedirectionGuard redirection(IsWow64());
  return Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void DeleteDriverFile(const wchar_t* path) {
  if (!path[0]) return;
  WowRedirectionGuard redirection(IsWow64());
  if (!Sys::DeleteFileW(path) && Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
    MoveFileWithFallback(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void DeleteServiceKeys(const char* name) {
  char path[kKeyChars];
  wsprintfA(path, "%s%s\\Security", kServicesPrefix, name);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
  wsprintfA(path, "%s%s\\Enum", kServicesPrefix, name);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
  wsprintfA(path, "%s%s", kServicesPrefix, name);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
}

void ReportNotRemoved(const char* name) {
  wchar_t wideName[101];
  MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 101);
  wideName[100] = L'\0';
  wchar_t text[200];
  FormatToBufferF(text, 200, L"The '%s' driver name was not properly removed", wideName);
  ShowMessage(Shared().mainWindow, text, L"Error in driver removing", MB_ICONEXCLAMATION);
}

}  // namespace

const char* ClassKeyOf(const char* driver) {
  for (const ClassFilterRow& row : ClassFilterTable)
    if (strcmp(row.driver, driver) == 0) return row.classKey ? row.classKey : "";
  return "";
}

int FindMultiSzEntry(const char* buffer, DWORD byteLength, const char* name) {
  const DWORD nameLength = static_cast<DWORD>(strlen(name));
  if (byteLength < nameLength) return -1;
  for (DWORD offset = byteLength - nameLength + 1; offset-- > 0;) {
    // A whole entry only: it starts the list or follows a NUL, and ends at a NUL or at the list's end.
    if (offset > 0 && buffer[offset - 1] != '\0') continue;
    if (offset + nameLength < byteLength && buffer[offset + nameLength] != '\0') continue;
    if (SameAsciiIgnoringCase(buffer + offset, name, nameLength)) return static_cast<int>(offset);
  }
  return -1;
}

void DriverFilePath(const char* name, wchar_t (&path)[MAX_PATH]) {
  path[0] = L'\0';
  wchar_t system[MAX_PATH];
  const UINT length = Sys::GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  wchar_t wideName[64];
  if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 64)) return;
  if (!FormatFits(path, MAX_PATH, L"%s\\drivers\\%s.sys", system, wideName)) path[0] = L'\0';
}

bool AddQsfntFilter() {
  RemoveClassFilterDriver(kQsfnt, true);
  if (!CreateFilterServiceKey(kQsfnt, 0, "System Bus Extender")) return false;
  bool registered = false;
  UniqueRegKey key;
  if (OpenClassKey(ClassKeyOf(kQsfnt), key)) {
    // The new first entry, then the existing list read in right behind it: a list too long for what is left of
    // the buffer is not read, and not changed.
    constexpr DWORD kHead = sizeof kQsfnt;
    ClassList list;
    memcpy(list.bytes, kQsfnt, kHead);
    if (ReadList(key.Get(), list, kClassListBytes, kHead)) {
      const DWORD oldLength = list.length;
      registered = FindMultiSzEntry(list.bytes + kHead, oldLength, kQsfnt) >= 0 ||
                   WriteList(key.Get(), list.bytes, oldLength + kHead, list.type);
    }
  }
  if (registered) return true;
  key.Reset();
  RemoveClassFilterDriver(kQsfnt, false);
  return false;
}

bool AddInputFilters() {
  RemoveClassFilterDriver(kMhk, true);
  RemoveClassFilterDriver(kMoh, true);
  if (!CreateFilterServiceKey(kMhk, 3, nullptr)) return false;
  if (!ListInputFilter(kMhk)) {
    RollBackInputFilters();
    return false;
  }
  if (!CreateFilterServiceKey(kMoh, 3, nullptr)) return false;
  if (!ListInputFilter(kMoh)) {
    RollBackInputFilters();
    return false;
  }
  PlaceMhkAfterKbdclass();
  return true;
}

bool PlaceMhkAfterKbdclass() {
  UniqueRegKey key;
  if (!OpenClassKey(ClassKeyOf(kMhk), key)) return false;
  ClassList list;
  if (!ReadList(key.Get(), list)) return true;
  const DWORD length = list.length;
  const DWORD firstLength = static_cast<DWORD>(strnlen(list.bytes, length));
  if (firstLength != sizeof kKbdclass - 1 || !SameAsciiIgnoringCase(list.bytes, kKbdclass, firstLength)) return true;
  const DWORD second = firstLength + 1;
  const DWORD secondLength = second < length ? static_cast<DWORD>(strnlen(list.bytes + second, length - second)) : 0;
  if (secondLength == sizeof kMhk - 1 && SameAsciiIgnoringCase(list.bytes + second, kMhk, secondLength)) return true;
  const int at = FindMultiSzEntry(list.bytes, length, kMhk);
  if (at < 0) return true;
  // "kbdclass", "mhk", then the other entries in their old order: the same total length.
  ClassList reordered;
  memcpy(reordered.bytes, list.bytes, second);
  memcpy(reordered.bytes + second, kMhk, sizeof kMhk);
  DWORD used = second + sizeof kMhk;
  const DWORD entryEnd = static_cast<DWORD>(at) + sizeof kMhk;
  memcpy(reordered.bytes + used, list.bytes + second, static_cast<DWORD>(at) - second);
  used += static_cast<DWORD>(at) - second;
  if (entryEnd < length) memcpy(reordered.bytes + used, list.bytes + entryEnd, length - entryEnd);
  WriteList(key.Get(), reordered.bytes, length, list.type);
  return true;
}

void RemoveClassFilterDriver(const char* name, bool keepFile) {
  wchar_t wideName[64];
  if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 64)) wideName[0] = L'\0';
  const ClassFilterDriver driver = JudgeClassFilterDriver(wideName, MissingDriverFile::CountsNone, FileExistsNatively);
  const wchar_t* driverFile = driver.file;
  const DWORD count = driver.count;

  if (!driver.countedElsewhere || keepFile) {
    DeleteServiceKeys(name);
    UniqueRegKey key;
    if (!OpenClassKey(ClassKeyOf(name), key)) return;
    ClassList list;
    if (!ReadList(key.Get(), list)) return;
    const int at = FindMultiSzEntry(list.bytes, list.length, name);
    if (at >= 0) {
      const DWORD entryLength = static_cast<DWORD>(strlen(name)) + 1;
      const DWORD behind = static_cast<DWORD>(at) + entryLength;
      if (behind < list.length) memmove(list.bytes + at, list.bytes + behind, list.length - behind);
      const DWORD newLength = list.length >= entryLength ? list.length - entryLength : 0;
      if (WriteList(key.Get(), list.bytes, newLength, list.type) && RegFlushKey(key.Get()) == ERROR_SUCCESS) {
        UniqueRegKey fresh;
        ClassList check;
        if (OpenClassKey(ClassKeyOf(name), fresh) && ReadList(fresh.Get(), check) &&
            FindMultiSzEntry(check.bytes, check.length, name) >= 0) {
          ReportNotRemoved(name);
        } else if (!keepFile) {
          DeleteDriverFile(driverFile);
        }
      }
    }
  }
  if (!keepFile && driverFile[0]) SetSharedCount(driverFile, static_cast<int>(count) - 1);
}
