#include "SharedCount.h"

#include "../foundation/TextLayer.h"

namespace {

constexpr wchar_t kSharedDllsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// Far more values than the key ever holds; bounds the walk when every index keeps failing.
constexpr DWORD kMaxValueIndex = 1000000;

}  // namespace

DWORD GetSharedCount(const wchar_t* path) {
  HKEY key = nullptr;
  if (Sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  for (DWORD index = 0; index < kMaxValueIndex; ++index) {
    wchar_t name[MAX_PATH];
    DWORD nameChars = MAX_PATH;
    DWORD type = 0;
    DWORD data = 0;
    DWORD dataSize = sizeof data;
    const LONG status = Sys::RegEnumValueW(key, index, name, &nameChars, nullptr, &type,
                                           reinterpret_cast<BYTE*>(&data), &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // A value that cannot be read here (a longer name, other data) is not this file's.
    if (status != ERROR_SUCCESS) continue;
    if (lstrcmpiW(name, path) == 0) {
      count = data;
      break;
    }
  }
  // The key is closed here rather than by a holder: a failed close is what this call reports as an error.
  return RegCloseKey(key) == ERROR_SUCCESS ? count : kSharedCountError;
}

int SetSharedCount(const wchar_t* path, int count) {
  HKEY key = nullptr;
  if (Sys::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                           nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return -1;
  }
  LONG status;
  if (count < 1) {
    status = Sys::RegDeleteValueW(key, path);
  } else {
    const DWORD value = static_cast<DWORD>(count);
    status = Sys::RegSetValueExW(key, path, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  const LONG closed = RegCloseKey(key);
  return status == ERROR_SUCCESS && closed == ERROR_SUCCESS ? count : -1;
}

bool ReadSharedCount(const wchar_t* path, DWORD* count) {
  *count = 0;
  HKEY key = nullptr;
  const LONG opened = Sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_QUERY_VALUE, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD data = 0;
  DWORD dataSize = sizeof data;
  const LONG status = Sys::RegQueryValueExW(key, path, nullptr, &type, reinterpret_cast<BYTE*>(&data), &dataSize);
  const LONG closed = RegCloseKey(key);
  if (status == ERROR_FILE_NOT_FOUND) return closed == ERROR_SUCCESS;
  if (status != ERROR_SUCCESS || type != REG_DWORD || dataSize != sizeof data || closed != ERROR_SUCCESS) return false;
  *count = data;
  return true;
}
