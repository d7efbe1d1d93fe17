#include "RegistryLookups.h"

#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../foundation/WString.h"
#include "../platform/AdvApiDll.h"

namespace {

constexpr DWORD kSubkeyNameChars = 260;

// Deletes one key without subkeys, in the view when the system offers a deletion that takes one.
LONG DeleteOneKey(HKEY root, DWORD view, const wchar_t* keyPath) {
  if (!Sys::IsNarrowPlatform()) {
    CAdvAPIDll& advapi = AdvApi();
    const LONG status = advapi.RegDeleteKeyExW(root, keyPath, SystemViewAccess(view), 0);
    if (status != ERROR_PROC_NOT_FOUND || advapi.Functions().regDeleteKeyExW) return status;
  }
  return Sys::RegDeleteKeyW(root, keyPath);
}

}  // namespace

bool KeyExists(HKEY root, const wchar_t* keyPath) {
  if (!keyPath) return false;
  UniqueRegKey key;
  return Sys::RegOpenKeyExW(root, keyPath, 0, KEY_QUERY_VALUE, key.Receive()) == ERROR_SUCCESS;
}

bool ValueExists(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName) {
  if (!keyPath) return false;
  UniqueRegKey key;
  if (Sys::RegOpenKeyExW(root, keyPath, 0, SystemViewAccess(view) | KEY_QUERY_VALUE, key.Receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD size = 0;
  const LONG status = Sys::RegQueryValueExW(key.Get(), valueName ? valueName : L"", nullptr, nullptr, nullptr, &size);
  return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
}

bool ValueExists(HKEY root, const wchar_t* keyPath, const wchar_t* valueName) {
  return ValueExists(root, kRegViewDefault, keyPath, valueName);
}

bool ReadValue(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD* type, void* buffer, DWORD* size) {
  if (!keyPath || !buffer || !size) return false;
  HKEY key = nullptr;
  if (Sys::RegOpenKeyExW(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const LONG status = Sys::RegQueryValueExW(key, valueName ? valueName : L"", nullptr, type,
                                            static_cast<BYTE*>(buffer), size);
  // The read counts only when the key also closes cleanly.
  const LONG closed = RegCloseKey(key);
  return status == ERROR_SUCCESS && closed == ERROR_SUCCESS;
}

bool DeleteValue(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName) {
  if (!keyPath) return false;
  UniqueRegKey key;
  if (Sys::RegOpenKeyExW(root, keyPath, 0, SystemViewAccess(view) | KEY_WRITE, key.Receive()) != ERROR_SUCCESS) {
    return false;
  }
  return Sys::RegDeleteValueW(key.Get(), valueName ? valueName : L"") == ERROR_SUCCESS;
}

bool DeleteValue(HKEY root, const wchar_t* keyPath, const wchar_t* valueName) {
  return DeleteValue(root, kRegViewDefault, keyPath, valueName);
}

bool DeleteKeyTree(HKEY root, DWORD view, const wchar_t* keyPath) {
  // An empty path would name the root itself.
  if (!keyPath || !*keyPath) return false;
  {
    // A registry link is opened as itself, never as the key it leads to: the tree below it is not this tree.
    // The 95/98/Me family has no links, and no options for the call.
    const DWORD options = Sys::IsNarrowPlatform() ? 0 : REG_OPTION_OPEN_LINK;
    UniqueRegKey key;
    if (Sys::RegOpenKeyExW(root, keyPath, options, SystemViewAccess(view) | KEY_READ, key.Receive()) !=
        ERROR_SUCCESS) {
      return false;
    }
    DWORD type = REG_NONE;
    if (options && Sys::RegQueryValueExW(key.Get(), L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) ==
                       ERROR_SUCCESS &&
        type == REG_LINK) {
      return false;
    }
    // Index 0 each time: every deletion moves the next subkey to the front.
    for (;;) {
      wchar_t name[kSubkeyNameChars];
      DWORD nameChars = kSubkeyNameChars;
      const LONG status = Sys::RegEnumKeyExW(key.Get(), 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS) return false;
      WString subkeyPath(keyPath);
      subkeyPath.Append(L"\\");
      subkeyPath.Append(name, static_cast<int>(nameChars < kSubkeyNameChars ? nameChars : kSubkeyNameChars - 1));
      // A subkey that stays would be found again at index 0; the key's own deletion then fails.
      if (!DeleteKeyTree(root, view, subkeyPath.c_str())) break;
    }
  }
  return DeleteOneKey(root, view, keyPath) == ERROR_SUCCESS;
}

bool DeleteKeyTree(HKEY root, const wchar_t* keyPath) { return DeleteKeyTree(root, kRegViewDefault, keyPath); }
