#include "Translation.h"

#include "LocalizedRun.h"
#include "../engine/DistributionStage.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "DownloadNames.h"
#include "Localization.h"

namespace {

// English strings are taken as narrow text of at most this many bytes.
constexpr int kNarrowStringBytes = 2048;

// Null stands for English. Both the shared pointer and the translator's own state must agree that
// a language is loaded.
Translator* ActiveTranslator() {
  auto* translator = static_cast<Translator*>(Shared().translator);
  return translator && translator->IsActive() ? translator : nullptr;
}

}  // namespace

void CollectTranslations(LocalizedRun& app) { CollectLanguages(app); }

bool InitTranslationSupport(LocalizedRun& app) {
  Localization& state = RunLocalization();
  // The library runs in this process: with a manifest it is loaded only from the stage, where it is only when it
  // matched its entry (the distribution's check later stops the run over it). Its folder there holds nothing else
  // unchecked, so a library that does not load is not looked for elsewhere either.
  wchar_t folder[kPathChars], library[kPathChars];
  if (!DistributionFileToUse(kTranslationLibraryPath, library) || !DistributionFileToUse(L"Program Files\\", folder)) {
    Diag::Line(L"The translation library does not match the distribution's manifest: it is not loaded");
    return false;
  }
  if (!state.translator.Bind(folder)) return false;
  ActivateSelectedLanguage(app);
  return TranslationActive();
}

bool TranslationReadsRightToLeft() {
  const Translator* translator = ActiveTranslator();
  return translator && translator->RightToLeft();
}

bool LoadTranslatedString(HINSTANCE module, UINT id, wchar_t* text, int capacity, bool checkFormats) {
  Translator* translator = ActiveTranslator();
  if (!translator || !text || capacity < 1) return false;
  char english[kNarrowStringBytes];
  // The English text itself is the key the library looks up, so the string is loaded as narrow
  // text first.
  const int length = LoadStringA(module, id, english, kNarrowStringBytes);
  if (length <= 0) return false;
  // No `found` pointer is passed, so when the library gives nothing or the formats differ,
  // TranslateString stores the English text, and that counts as success here.
  return translator->TranslateString(text, capacity, english, length, checkFormats, nullptr) && text[0];
}

void TranslateNarrowText(const char* text, wchar_t* output, int capacity) {
  if (!output || capacity < 1) return;
  output[0] = L'\0';
  if (!text) return;
  if (Translator* translator = ActiveTranslator()) {
    // A length of 0 lets the translator measure the text itself.
    translator->TranslateString(output, capacity, text, 0, false, nullptr);
    return;
  }
  // The length -1 includes the terminator. A text too long for the output makes the conversion
  // fail, and the output is then empty rather than cut.
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, output, capacity) <= 0) output[0] = L'\0';
}

bool TranslationActive() { return ActiveTranslator() != nullptr; }

void TranslateDialog(HWND dialog) {
  if (Translator* translator = ActiveTranslator()) translator->TranslateDialog(dialog, true);
}

void TranslateMenu(HMENU menu) {
  if (Translator* translator = ActiveTranslator()) translator->TranslateMenu(menu);
}

bool TranslatedLicenseFile(wchar_t* path, int capacity) {
  Translator* translator = ActiveTranslator();
  if (!translator || !path || capacity < 1) return false;
  wchar_t name[kPathChars];
  bool found = false;
  // The `found` pointer matters here: without a translation the output holds the key
  // "SETUP_LICENSE_FILE" itself, which would otherwise pass for a file name.
  translator->TranslateString(name, kPathChars, "SETUP_LICENSE_FILE", 0, false, &found);
  // Only a file beside the language file counts: a name that leads elsewhere is ignored.
  if (!found || !IsPlainDownloadName(name)) return false;
  wchar_t folder[kPathChars];
  lstrcpynW(folder, translator->LanguagePath(), kPathChars);
  // The language file's path is cut after its last backslash: "D:\Translation\German\langFile.txt"
  // leaves "D:\Translation\German\".
  int end = lstrlenW(folder);
  while (end > 0 && folder[end - 1] != L'\\') --end;
  folder[end] = L'\0';
  wchar_t candidate[kPathChars];
  if (end == 0 || !FormatFits(candidate, kPathChars, L"%s%s", folder, name)) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // The length test belongs to the copy below, which has no bound of its own.
  if (!Sys::GetFileAttributesExW(candidate, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (data.nFileSizeLow == 0 && data.nFileSizeHigh == 0) || lstrlenW(candidate) >= capacity)
    return false;
  lstrcpyW(path, candidate);
  return true;
}
