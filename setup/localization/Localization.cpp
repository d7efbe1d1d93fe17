#include "Localization.h"

#include <cwchar>
#include <new>

#include "LocalizedRun.h"
#include "../engine/DistributionStage.h"
#include "../foundation/FolderTree.h"
#include "../log/RunningLogPlace.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "../log/EngineMessages.h"
#include "InstalledLanguage.h"

namespace {

// Made on first use; released with the application object (ReleaseLocalization), never at the process's exit.
Localization*& Held() {
  static Localization* held = nullptr;
  return held;
}

}  // namespace

Localization& RunLocalization() {
  Localization*& held = Held();
  if (!held) held = new (std::nothrow) Localization();
  if (!held) {
    // Without memory for it nothing is translated; the setup still runs in English.
    static Localization fallback;
    return fallback;
  }
  return *held;
}

void ReleaseLocalization() {
  if (Shared().translator) Shared().translator = nullptr;
  Localization*& held = Held();
  if (!held) return;
  held->translator.Release();
  SetDefaultLayout(false);
  if (held->downloads.folder[0]) {
    RemoveFolderTree(held->downloads.folder, true);
    RemoveRunningLogFolderIfEmpty();
  }
  delete held;
  held = nullptr;
}

unsigned UserLanguageId() {
  wchar_t text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, text, 16) <= 0) return GetUserDefaultLangID();
  // The locale value is text in hexadecimal digits: "0407" gives 1031.
  return static_cast<unsigned>(wcstoul(text, nullptr, 16));
}

int LanguageIndexForLocale(const LanguageList& list, unsigned languageId) {
  for (int i = list.Count() - 1; i >= 0; --i) {
    unsigned number = 0;
    // Each step opens a language file; files without a readable identifier are passed over.
    if (ReadLocaleNumber(list.At(i).path, &number) && number == languageId) return i + 1;
  }
  return 0;
}

int LanguageIndexForName(const LanguageList& list, const wchar_t* name) {
  for (int i = 0; i < list.Count(); ++i)
    if (lstrcmpW(list.At(i).name, name) == 0) return i + 1;
  return 0;
}

void CollectLanguages(LocalizedRun& app) {
  Localization& state = RunLocalization();
  state.languages.Clear();
  state.downloads.allowed = app.isNT;
  // With a manifest, only the language files it names are read (from the stage): one a user put beside them could
  // otherwise word even the message that refuses the distribution.
  wchar_t relative[kPathChars], folder[kPathChars];
  if (FormatFits(relative, kPathChars, L"Translation\\%s\\", app.productName) &&
      DistributionFileToUse(relative, folder))
    ScanLanguageFolder(state.languages, folder, L"setup.exe");
  if (app.languageIndex < 0 && state.languages.Count() > 0)
    app.languageIndex = LanguageIndexForLocale(state.languages, UserLanguageId());
  if (!app.upgrade) return;
  wchar_t installed[kPathChars];
  if (!FindInstalledLanguageFile(app.productName, installed, kPathChars) &&
      !FormatFits(installed, kPathChars, L"%slangfile.txt", app.destinationFolder))
    return;
  wchar_t name[kLanguageNameChars + 1];
  if (!ReadLanguageDisplayName(installed, name)) return;
  if (const int index = LanguageIndexForName(state.languages, name)) app.languageIndex = index;
}

void ActivateSelectedLanguage(LocalizedRun& app) {
  Localization& state = RunLocalization();
  Translator& translator = state.translator;
  // Before Bind has succeeded nothing changes, neither the shared pointer nor the title;
  // InitTranslationSupport therefore binds first.
  if (!translator.IsBound()) return;
  const int index = app.languageIndex;
  if (index >= 1 && index <= state.languages.Count()) {
    translator.ActivateLanguage(state.languages.At(index - 1).path);
    // The result of ActivateLanguage is not enough: it is also true for English and can be false
    // for a loaded language whose layout could not be set. IsActive decides.
    Shared().translator = translator.IsActive() ? &translator : nullptr;
  } else {
    translator.ActivateLanguage(nullptr);
    Shared().translator = nullptr;
  }
  // The title every page carries follows the language.
  lstrcpynW(app.setupTitle, MessageText(IDS_SETUP_TITLE, 0), kIdentityChars);
}

unsigned ActiveLocaleNumber() {
  if (!Shared().translator) return 0;
  return static_cast<Translator*>(Shared().translator)->LocaleNumber();
}
