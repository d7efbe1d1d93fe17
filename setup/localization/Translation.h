#pragma once
// The translation of the user interface. Until translation files are supported, the built-in
// English texts are used and no language is offered.
#include <windows.h>

class CSetupApp;

// Collects the translation files of the distribution and chooses one for the user's locale.
void CollectTranslations(CSetupApp& app);
// Binds the translation library and loads the chosen translation; false when none is active.
bool InitTranslationSupport(CSetupApp& app);
bool TranslationReadsRightToLeft();
// Replaces a loaded string by its translation, in place, when a translation is active.
void TranslateResourceString(UINT id, wchar_t* text, int capacity);
// True while a translation is loaded.
bool TranslationActive();
// Replaces the texts of a dialog that has just been created by their translation.
void TranslateDialog(HWND dialog);
// The agreement file the active translation names, when it exists and is not empty.
bool TranslatedLicenseFile(wchar_t* path, int capacity);
