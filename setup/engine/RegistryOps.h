#pragma once
// Registry writes of the installation: keys, text and number values in the default, 32-bit, 64-bit or
// both views, recorded in the uninstall log. A failed write asks the user whether to skip it (unless
// Shared().quietOperations is set); Yes makes the write count as done.
#include <windows.h>

#include "log/RegistryRoots.h"

namespace Setup {

// Creates (or opens) the key. With `log` the key is recorded (kind 5) when this call created it: a key that was
// there before is not the installation's (and one an earlier installation made is recorded in its log already).
bool CreateKey(HKEY root, DWORD view, const wchar_t* keyPath, bool log);
bool CreateKey(HKEY root, const wchar_t* keyPath, bool log);

// Writes a REG_SZ value; an empty name writes the key's default value. `logKey` records the key only when
// this call created it; `logValue` records the value (kind 16).
bool SetValue(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* text,
              bool logKey, bool logValue);
bool SetValue(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* text, bool logKey,
              bool logValue);

// Writes a REG_DWORD value. `logKey` records the key only when this call created it; values are not recorded.
bool SetValueDW(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* valueName, DWORD number,
                bool logKey);
bool SetValueDW(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD number, bool logKey);

}  // namespace Setup

// Records a key that came into being some other way (the shell, for one) so that the uninstaller removes
// it: one key record per view given (both for kRegViewBoth).
void LogRegistryKey(HKEY root, DWORD view, const wchar_t* keyPath);

// Records a key the setup had to make on the way to one of its own (a class key, a "shellex" list, a "Shell" key):
// the uninstaller removes it only when it is empty (kind 26), never as a tree. One record per view given.
void LogRegistryContainer(HKEY root, DWORD view, const wchar_t* keyPath);

// Caption of the registry questions.
extern const wchar_t kRegistryQuestionTitle[];  // "UIFuncsions"
