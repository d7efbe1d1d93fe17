#pragma once
// The languages the Welcome page offers: the built-in English, the translations found in the distribution,
// and those that can be downloaded.
#include <windows.h>

struct LocalizedRun;

// Translations of the local list (indexes 1 to n of the page's list; 0 is the built-in language).
int LocalLanguageCount();
const wchar_t* LocalLanguageName(int position);  // position 0 .. count-1
// True when the page offers a language list beyond the local one: the download entry or downloadable names.
bool DownloadOffered();
// True once the list of downloadable languages has been fetched.
bool DownloadListFetched();
int DownloadableLanguageCount();
const wchar_t* DownloadableLanguageName(int position);
// Fetches the list of downloadable languages; shown the next time the page opens.
void FetchDownloadableLanguages();
// Makes index (0 the built-in language, 1..n the local list) the language of the user interface.
void SelectLanguage(LocalizedRun& app, int index);
// Downloads the language at this position of the download list, stores it in the local list and selects it.
bool DownloadLanguage(LocalizedRun& app, int position);
