#pragma once
// The run's localization state: the translator, the local language list, and what the language download
// has fetched. Lives until the application object goes.
#include <windows.h>

#include "../foundation/ByteBuffer.h"
#include "../foundation/WString.h"
#include "LanguageList.h"
#include "Translator.h"

struct LocalizedRun;

struct DownloadList {
  static constexpr int kMaxNames = 100;
  bool allowed = false;             // the list may still be downloaded in this run
  WString names[kMaxNames];         // language folder names offered for download
  int count = 0;
  ByteBuffer listText;              // the downloaded "list.txt", kept for the language download
  wchar_t folder[kPathChars] = {};  // the run's download folder, once made (closing backslash)
  bool languageDownloaded = false;  // some language was downloaded into it
};

struct Localization {
  Translator translator;
  LanguageList languages;
  DownloadList downloads;
};

// The run's state, made on first use.
Localization& RunLocalization();
// Resets the language, releases the library and removes the download folder.
void ReleaseLocalization();

// Start-up on the NT family: lists the distribution's languages and chooses the default one (the user's locale,
// or for an upgrade the language the earlier installation used).
void CollectLanguages(LocalizedRun& app);
// The entry of the list whose language identifier is `languageId`, searching from the last; 0 when none.
int LanguageIndexForLocale(const LanguageList& list, unsigned languageId);
// The entry named exactly `name`, searching from the first; 0 when none.
int LanguageIndexForName(const LanguageList& list, const wchar_t* name);
// The language identifier of the user's default locale.
unsigned UserLanguageId();

// Makes entry `index` (1..n; 0 English) the active language when the translator is bound.
void ActivateSelectedLanguage(LocalizedRun& app);
// "LANGUAGE_LOCALE_NUMBER" of the active language; 0 for none.
unsigned ActiveLocaleNumber();
