#pragma once
// Which registry keys and values a log may make the uninstaller delete. Whole subtrees are closed: a key or value
// is deleted only inside the places where the setup writes (the maker's own key, the product's entries in the
// lists of installed programs, program paths, start-up values and services, and the product's own file types
// and shell extension in the classes). Paths are judged in one spelling, so that "SOFTWARE\Wow6432Node\...",
// "SYSTEM\ControlSet001\..." and the classes seen through the classes root or a user's "Software\Classes" meet
// the same rules.
#include <windows.h>

// The key tree may be deleted.
bool MayDeleteRegistryKey(HKEY root, const wchar_t* keyPath);
// The value may be deleted.
bool MayDeleteRegistryValue(HKEY root, const wchar_t* keyPath, const wchar_t* valueName);
