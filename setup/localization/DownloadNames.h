#pragma once
// Names from the downloaded language list become local folder and file names: only plain names are taken.
#include <windows.h>

// False for an empty name, ".", "..", a name with a path separator, a drive letter or stream colon, a control
// character, a character Windows forbids in file names, or a reserved device name (CON, NUL, COM1, COM and LPT
// with a superscript digit, ... also with an extension).
bool IsPlainDownloadName(const wchar_t* name);

// The name a downloaded language file may have: a plain name ending in ".txt" (any letter case) with something
// before it. The files are copied into the install folder, so no program or library may come that way.
bool IsLanguageFileName(const wchar_t* name);
