#pragma once
// Names of a container's members: each is unpacked below the unpack folder, so only a plain relative path passes.
#include <windows.h>

// True for "Folder\\file.ext" paths of printable ASCII: not empty, at most kMaxNameChars characters and
// kMaxNameComponents parts, no leading, trailing or doubled backslash, no "." or ".." part, no drive (":"), no
// forward slash, no character Windows refuses in a name (< > " | ? * and controls), no part that ends in a dot or
// a blank (the system would open another name), and no device name (CON, NUL, COM1, LPT1..., with any extension).
bool IsSafeMemberName(const wchar_t* name, DWORD length);
// Case-insensitive equality of two member names (ASCII), as the file system compares them.
bool SameMemberName(const wchar_t* a, DWORD aLength, const wchar_t* b, DWORD bLength);
