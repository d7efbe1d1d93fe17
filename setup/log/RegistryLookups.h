#pragma once
// Registry look-ups and deletions. They show nothing and return false on any error.
#include <windows.h>

#include "RegistryRoots.h"

bool KeyExists(HKEY root, const wchar_t* keyPath);
// The value exists (an empty name: the key's default value).
bool ValueExists(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName);
bool ValueExists(HKEY root, const wchar_t* keyPath, const wchar_t* valueName);
// Reads a value and its type into the caller's buffer; *size holds its capacity in bytes on entry and the
// bytes read on return. `type` may be nullptr.
bool ReadValue(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD* type, void* buffer, DWORD* size);
bool DeleteValue(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName);
bool DeleteValue(HKEY root, const wchar_t* keyPath, const wchar_t* valueName);
// Deletes the key with all its subkeys. True when the key itself was deleted. A registry link in the tree (or the
// key itself) is never followed: it stays, and so does the key that holds it.
bool DeleteKeyTree(HKEY root, DWORD view, const wchar_t* keyPath);
bool DeleteKeyTree(HKEY root, const wchar_t* keyPath);
