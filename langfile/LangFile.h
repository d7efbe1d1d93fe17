#pragma once
// langfile2.dll, the translation library of the product family. Every function takes and returns 32-bit values
// (stdcall, exported by its plain name). A language is loaded from a language file and named by a handle.
#include <windows.h>

#ifdef LANGFILE_BUILDING
#define LANGFILE_API extern "C" __declspec(dllexport)
#else
#define LANGFILE_API extern "C" __declspec(dllimport)
#endif

// Loads the language file at `path`; non-zero with the language's handle in *handle on success.
LANGFILE_API BOOL WINAPI lfLoadLang(const wchar_t* path, DWORD* handle);
// Releases a language; its handle is no longer valid.
LANGFILE_API BOOL WINAPI lfReset(DWORD handle);
// Translates the narrow `source` (sourceLength characters, 0 for a zero-terminated text) into `output`
// (outputChars characters with the terminator, cut when longer). Returns the characters stored, less than 1
// when there is no translation. A text with blanks around it is also found by its trimmed form.
LANGFILE_API int WINAPI lfTranslateStrW(DWORD handle, wchar_t* output, int outputChars, const char* source,
                                        int sourceLength);
// As lfTranslateStrW, but only a key present as it is in the language file counts.
LANGFILE_API int WINAPI lfTryTranslateStrW(DWORD handle, wchar_t* output, int outputChars, const char* source,
                                           int sourceLength);
// Replaces the window title and the caption of every control (edit fields and lists keep their contents) by
// their translations, looked up by the English text. Returns the number of texts replaced, -1 on error.
LANGFILE_API int WINAPI lfTranslateDialogW(DWORD handle, HWND dialog);
// The same for every item of a menu and its sub-menus; an accelerator after a tab is kept.
LANGFILE_API int WINAPI lfTranslateMenuW(DWORD handle, HMENU menu);
// Mirrors the window (right to left) or not.
LANGFILE_API BOOL WINAPI lfSetDialogLayout(HWND dialog, BOOL rightToLeft);
// Sets the reading order of the window and its controls: right-aligned right-to-left reading, or the default.
// Returns the number of windows changed.
LANGFILE_API int WINAPI lfSetTextDirection(HWND window, BOOL rightToLeft);
