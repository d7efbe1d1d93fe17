#include "LanguageChoice.h"

#include "../app/SetupApp.h"

// Translation files and downloads are not read yet: only the built-in language exists.

int LocalLanguageCount() { return 0; }

const wchar_t* LocalLanguageName(int) { return L""; }

bool DownloadOffered() { return false; }

bool DownloadListFetched() { return false; }

int DownloadableLanguageCount() { return 0; }

const wchar_t* DownloadableLanguageName(int) { return L""; }

void FetchDownloadableLanguages() {}

void SelectLanguage(CSetupApp& app, int index) { app.languageIndex = index; }

bool DownloadLanguage(CSetupApp&, int) { return false; }
