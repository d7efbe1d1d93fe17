#pragma once
// The translation of the user interface through the translation library and the language chosen for this run.
#include <windows.h>

struct LocalizedRun;

// The translation library, below the distribution's root.
constexpr wchar_t kTranslationLibraryPath[] = L"Program Files\\langfile2.dll";

// Collects the translation files of the distribution and chooses one for the user's locale (or, for an upgrade,
// the language of the earlier installation).
void CollectTranslations(LocalizedRun& app);
// Binds the translation library of the distribution and loads the chosen translation; false when none is active.
bool InitTranslationSupport(LocalizedRun& app);
bool TranslationReadsRightToLeft();
// Loads string `id` of `module` in the active translation into `text`. False when no translation is active or
// it has no text for the string: the caller then loads the string itself. With checkFormats a translation
// whose placeholders differ from the English text's is not used.
bool LoadTranslatedString(HINSTANCE module, UINT id, wchar_t* text, int capacity, bool checkFormats);
// A narrow text that is not a resource string (a caption, say) in the active translation, or unchanged.
void TranslateNarrowText(const char* text, wchar_t* output, int capacity);
// True while a translation is loaded.
bool TranslationActive();
// Replaces the texts of a dialog that has just been created by their translation.
void TranslateDialog(HWND dialog);
// Replaces the captions of a menu by their translation.
void TranslateMenu(HMENU menu);
// The agreement file the active translation names, when it exists beside the language file and is not empty.
bool TranslatedLicenseFile(wchar_t* path, int capacity);
