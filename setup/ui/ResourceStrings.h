#pragma once
// Texts of the string table, loaded by number from the language module.
#include <windows.h>

#include <cstdarg>

constexpr int kLoadedStringChars = 1024;
constexpr int kFormattedStringChars = 2048;

// Loads string `id` into slot 0 or 1 (each holds one text until the slot is loaded again), so a message and
// its title can be held at once. "<NULL>" on any failure.
const wchar_t* LoadResourceString(HINSTANCE module, UINT id, int slot);
// The same text as the resources hold it, never translated: for names the system keeps (registry keys and value
// names), which a translation must not choose.
const wchar_t* LoadBuiltInString(HINSTANCE module, UINT id, int slot);
// Loads string `id` from the language module and formats it with printf-style arguments into a buffer that
// the next call reuses. "<NULL>" on failure.
const wchar_t* FormatResourceString(UINT id, ...);
const wchar_t* FormatResourceStringV(UINT id, va_list args);
