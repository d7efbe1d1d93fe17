/*
 * Gives the language page its view of the shared localization state and passes its actions on. The
 * readers fetch that state anew on each call, so a position is meaningful only against the current
 * list.
 */
#include "LanguageChoice.h"

#include "LocalizedRun.h"
#include "LanguageDownload.h"
#include "Localization.h"

int LocalLanguageCount() { return RunLocalization().languages.Count(); }

const wchar_t* LocalLanguageName(int position) {
  const LanguageList& list = RunLocalization().languages;
  // A position outside the list yields an empty name instead of a read past its end.
  return position >= 0 && position < list.Count() ? list.At(position).name : L"";
}

bool DownloadOffered() {
  const DownloadList& downloads = RunLocalization().downloads;
  return downloads.allowed || downloads.count > 0;
}

// The allowed flag alone decides, so a fetched list may still hold no names.
bool DownloadListFetched() { return !RunLocalization().downloads.allowed; }

int DownloadableLanguageCount() { return RunLocalization().downloads.count; }

const wchar_t* DownloadableLanguageName(int position) {
  const DownloadList& downloads = RunLocalization().downloads;
  return position >= 0 && position < downloads.count ? downloads.names[position].c_str() : L"";
}

void FetchDownloadableLanguages() { DownloadLanguageList(Localized(), RunLocalization().downloads); }

void SelectLanguage(LocalizedRun& app, int index) {
  // The index is stored first because the activation receives nothing but app.
  app.languageIndex = index;
  ActivateSelectedLanguage(app);
}

bool DownloadLanguage(LocalizedRun& app, int position) {
  return DownloadLanguageFolder(app, RunLocalization(), position);
}
