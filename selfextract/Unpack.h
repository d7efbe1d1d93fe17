#pragma once
// Writes the checked members of a container into a folder the run made new.
#include <windows.h>

#include <string>

#include "ContainerReader.h"

// Each member to `folder` (ending in a backslash) + its name, folders made as needed, every file made new; each
// member's bytes are hashed again as they are written and must still match. False, naming the member and the
// system's error code (ERROR_CRC for bytes that changed meanwhile), at the first that fails.
bool UnpackMembers(ContainerSource& source, const ContainerCheck& check, const wchar_t* folder, std::wstring* failed,
                   DWORD* error);
