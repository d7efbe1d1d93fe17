#pragma once
// Reads text values of a file's version resource.
#include <windows.h>

// Finds valueName (e.g. "FileVersion") in the file's version resource, in the first translation that has a
// non-empty value (only translations of `language` when it is not 0). True when found and it fits
// *capacity characters with its terminator; then the text is copied to out and its length stored in *capacity.
bool GetFileVersionString(const wchar_t* file, wchar_t* out, DWORD* capacity, const wchar_t* valueName,
                          WORD language);

// Compares up to three dotted decimal numbers ("1.2.3"; absent numbers count 0): -1, 0 or 1.
int CompareVersionStrings(const wchar_t* a, const wchar_t* b);
