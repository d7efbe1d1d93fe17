#pragma once
// Which registry keys and values a log may make the uninstaller delete. Whole subtrees are closed: a key or value
// is deleted only inside the places where the setup writes (the maker's own key, the product's entries in the
// lists of installed programs, program paths, start-up values and services, and the product's own file types
// and shell extension in the classes). Paths are judged in one spelling, so that "SOFTWARE\Wow6432Node\...",
// "SYSTEM\ControlSet001\..." and the classes seen through the classes root or a user's "Software\Classes" meet
// the same rules.
#include <windows.h>

// The key tree may be deleted: the product's own key (its file types, handlers, verbs and class keys, its keys
// below the maker's key, its entry, program paths, logon notification, and services under its own names).
// Registry links are judged by the caller.
bool MayDeleteRegistryKey(HKEY root, const wchar_t* keyPath);
// The value may be deleted.
bool MayDeleteRegistryValue(HKEY root, const wchar_t* keyPath, const wchar_t* valueName);
// The key may be removed when it is empty: a container the setup may have created on the way to one of its own
// keys (a class key, "<class>\shellex", "<class>\shellex\<list>", the Recycle Bin's class and "Shell" keys,
// the maker's key, the list of logon notifications), or a key of the product.
bool MayRemoveEmptyRegistryKey(HKEY root, const wchar_t* keyPath);
// A registry link the system itself keeps on the way to the places above, which a path may go through: a link
// among the machine's keys above the product's keys and containers ("App Paths" and the classes of the 32-bit view,
// shared with the 64-bit view; "SYSTEM\CurrentControlSet"). None among a user's keys.
bool IsSystemRegistryLink(HKEY root, const wchar_t* keyPath);
