#pragma once
// Registry roots as the log stores them (an index) and as messages show them (a name), and the
// registry views a write can target.
#include <windows.h>

// View flags, or'ed into the access mask of a key.
constexpr DWORD kRegViewDefault = 0;
constexpr DWORD kRegView64 = 0x100;  // KEY_WOW64_64KEY
constexpr DWORD kRegView32 = 0x200;  // KEY_WOW64_32KEY
constexpr DWORD kRegViewBoth = 0xFFFFFFFF;

// Index of a root in uninstall-log records: 0 classes root, 1 current user, 2 local machine, 3 users.
constexpr DWORD kRootIndexUnknown = 0xFFFFFFFF;

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS", else "Undefined".
const wchar_t* GetRootName(HKEY root);
// 0 to 3 for the four roots, kRootIndexUnknown for any other.
DWORD GetRootIndex(HKEY root);
// The root of a log record's index; nullptr for an index that names no root.
HKEY RootFromIndex(DWORD index);

// The view bits of `view` that may be handed to the system: none on the 95/98/Me family (its registry
// calls reject unknown access bits) and none on a 32-bit Windows (which has one view only).
// True where the registry has two views the setup writes apart (64-bit Windows, and not the 95/98/Me calls).
bool HasTwoRegistryViews();
REGSAM SystemViewAccess(DWORD view);
// Uninstall-log kind for a record about a key or value in this view: the 64-bit side gets the top bit.
DWORD LogKindForView(DWORD kind, DWORD view);
