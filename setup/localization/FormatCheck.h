#pragma once
// Whether a translation keeps the printf-style placeholders of its English text, so that formatting it with the
// English text's arguments is safe.
#include <windows.h>

// A specifier is "%" and the character after it; "%%" is none. A source ending in "%" always passes.
bool TranslationFormatsMatch(const char* source, const wchar_t* translation);
