#include "Translation.h"

#include "../app/SetupApp.h"

void CollectTranslations(CSetupApp&) {
  // No translation files are read yet: languageIndex stays as it is (-1, none offered).
}

bool InitTranslationSupport(CSetupApp&) { return false; }

bool TranslationReadsRightToLeft() { return false; }

void TranslateResourceString(UINT, wchar_t*, int) {}

bool TranslationActive() { return false; }

void TranslateDialog(HWND) {}

bool TranslatedLicenseFile(wchar_t*, int) { return false; }
