#pragma once
// Registry keys made for the product and recorded for the uninstaller: the key itself as the product's (removed as
// a tree), and every parent the write had to bring into being as a container (removed only when empty), so that
// neither a parent it made is left behind nor another product's entries under it go with it.
#include <windows.h>

bool KeyExistsInView(HKEY root, DWORD view, const wchar_t* keyPath);
// Creates the key (asking about failures as every registry write does) and records what the call made.
bool CreateRecordedKey(HKEY root, DWORD view, const wchar_t* keyPath);
// Creates a key the maker's products share, such as "SOFTWARE\Tarvel\QSWipe": every key the call makes, the key
// itself included, is recorded as a container, so that the removal leaves what the family's other products keep in it.
bool CreateRecordedContainer(HKEY root, DWORD view, const wchar_t* keyPath);
// The same as CreateRecordedKey, and sets the key's default value; the default value of a key that was there is
// recorded first, with its earlier data, so that removal puts it back.
bool SetDefaultRecordingNewKeys(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* text);
