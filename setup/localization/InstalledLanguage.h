#pragma once
// The language file an installed program of the product family uses, found through its "TranslationFolder".
#include <windows.h>

// `programName` may end in ".exe" or ".dll". False when no folder is recorded or it holds no language file.
bool FindInstalledLanguageFile(const wchar_t* programName, wchar_t* path, int capacity);
