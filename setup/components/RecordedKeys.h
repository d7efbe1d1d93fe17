#pragma once
// Registry keys made for the product and recorded for the uninstaller from the first key a write brings into
// being, so that no parent it made is left behind.
#include <windows.h>

bool KeyExistsInView(HKEY root, DWORD view, const wchar_t* keyPath);
// Creates the key (asking about failures as every registry write does) and records it, or its first parent that
// did not exist, when the call made it.
bool CreateRecordedKey(HKEY root, DWORD view, const wchar_t* keyPath);
// The same, and sets the key's default value.
bool SetDefaultRecordingNewKeys(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* text);
