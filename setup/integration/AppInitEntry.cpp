#include "AppInitEntry.h"

#include <cstring>

#include "../log/UninstallLog.h"
#include "../log/records/RegistryRecords.h"
#include "../foundation/Handles.h"

namespace {

constexpr char kWindowsKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr char kAppInitValue[] = "AppInit_DLLs";
constexpr char kZavud[] = "zavud.dll";

// Compares only where the whole part still fits before the terminator: never past the end of the text.
bool ContainsIgnoringCase(const char* text, const char* part) {
  const size_t partLength = strlen(part);
  const size_t textLength = strlen(text);
  for (size_t at = 0; at + partLength <= textLength; ++at)
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text + at, static_cast<int>(partLength), part,
                       static_cast<int>(partLength)) == CSTR_EQUAL) {
      return true;
    }
  return false;
}

}  // namespace

bool AddToAppInitList(const char* list, const char* name, char* result, DWORD capacity, bool* changed) {
  *changed = false;
  const size_t listLength = strlen(list);
  if (ContainsIgnoringCase(list, name)) {
    if (listLength >= capacity) return false;
    memcpy(result, list, listLength + 1);
    return true;
  }
  const size_t nameLength = strlen(name);
  if (listLength + nameLength + 2 > capacity) return false;
  memcpy(result, list, listLength);
  char* at = result + listLength;
  if (listLength == 0 || list[listLength - 1] == ' ') {
    memcpy(at, name, nameLength);
    at[nameLength] = ' ';
  } else {
    at[0] = ' ';
    memcpy(at + 1, name, nameLength);
  }
  at[nameLength + 1] = '\0';
  *changed = true;
  return true;
}

namespace {

// Adds the module to the list of one registry view. Recorded (before the list changes, so that a setup stopped in
// between leaves nothing the log does not name) only when this installation adds it: an entry that was there
// before stays at removal.
void AddZavudInView(REGSAM view, bool side64) {
  char list[kAppInitBytes + 1] = {};
  DWORD size = kAppInitBytes;
  DWORD type = 0;
  {
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kWindowsKey, 0, KEY_QUERY_VALUE | view, key.Receive()) != ERROR_SUCCESS ||
        RegQueryValueExA(key.Get(), kAppInitValue, nullptr, &type, reinterpret_cast<BYTE*>(list), &size) !=
            ERROR_SUCCESS) {
      return;
    }
  }
  list[size < kAppInitBytes ? size : kAppInitBytes] = '\0';
  char updated[kAppInitBytes];
  bool changed = false;
  if (!AddToAppInitList(list, kZavud, updated, kAppInitBytes, &changed) || !changed) return;
  RecordSystemHookEntry(side64);
  UniqueRegKey key;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kWindowsKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, key.Receive(),
                      &disposition) == ERROR_SUCCESS) {
    RegSetValueExA(key.Get(), kAppInitValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(updated),
                   static_cast<DWORD>(strlen(updated) + 1));
  }
}

}  // namespace

void RegisterZavudModule(bool wow64) {
  // Each system folder holds a zavud.dll, and each process reads the list of its own registry view: under WOW64
  // the 32-bit module goes into the 32-bit list and the native one into the 64-bit list, each with its record.
  if (!wow64) {
    AddZavudInView(0, false);
    return;
  }
  AddZavudInView(KEY_WOW64_32KEY, false);
  AddZavudInView(KEY_WOW64_64KEY, true);
}
