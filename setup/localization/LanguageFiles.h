#pragma once
// What the setup itself reads from a language file: its display name and its language identifier.
#include <windows.h>

// Display names longer than this are refused.
constexpr int kLanguageNameChars = 256;

// The text after "// NativeName = " on the first such line, else the value of "LANGUAGE_NAME_NEUTRAL", else that
// of "LANGUAGE_NAME_NATIVE". False when the file cannot be read, names no language or the name is too long.
bool ReadLanguageDisplayName(const wchar_t* path, wchar_t (&name)[kLanguageNameChars + 1]);
// "LANGUAGE_LOCALE_NUMBER", hexadecimal ("0x0407") or decimal ("1031"). False when absent or not a number.
bool ReadLocaleNumber(const wchar_t* path, unsigned* number);
// The value part of a key line (what follows the key), read by the first pattern of =\"0x%x\", 0x%x, =\"%d\",
// %d that gives a number; blanks around the equals sign are allowed.
bool ParseLocaleNumber(const wchar_t* rest, unsigned* number);
// The text between the first two double quotes of `rest`; false without two quotes or when it is too long.
bool QuotedValue(const wchar_t* rest, wchar_t* value, int capacity);
