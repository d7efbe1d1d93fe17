#pragma once
// The header records the product's modules carry inside themselves, each behind a marker text: cipher drivers
// ("__QSALGDRV__") and key-generator libraries ("__QSKEYGEN__").
#include <windows.h>

#include "log/ModuleHeaderLayout.h"

// Finds marker (with its NUL) in the file and reads the whole header of headerSize bytes into buffer. The scan's
// rule: a byte that breaks a partial match starts over at the next byte, it is not tried as a new start. A file
// that cannot be opened shows "Error in openig file <path>". False without a complete header.
bool FindModuleHeader(const wchar_t* path, const char* marker, void* buffer, DWORD headerSize);

// "OldType": ciphers "DES", "BLOWFISH-128", "BLOWFISH"; key generators "GOST (Quellsafe v2-5)", "SHA-1".
bool IsOldTypeAlgorithm(const char* displayName);
bool IsOldTypeKeyGenerator(const char* displayName);
