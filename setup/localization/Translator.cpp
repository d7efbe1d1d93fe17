/*
 * Loads the translation library, resolves its functions and keeps the one language that is loaded
 * through it. Bind comes first and leaves no language active; ActivateLanguage then loads a file
 * or returns to English, and may be called again to switch. The translation calls pass the
 * language's handle to the library. TranslateString falls back to the source text, while dialogs
 * and menus are left as they are when no language is loaded. Release undoes it all and is also the
 * first step of Bind.
 */
#include "Translator.h"

#include "../foundation/FormatW.h"
#include "../foundation/SystemLibrary.h"
#include "../foundation/TextLayer.h"
#include "FormatCheck.h"
#include "LanguageFiles.h"

namespace {

// Longest narrow source text taken, as the string table's texts are loaded.
constexpr int kSourceBytes = 2048;

// Copies the narrow source into output as wide text.
bool StoreSource(wchar_t* output, int outputChars, const char* source, int sourceLength) {
  // One character of the output is kept back for the terminator, which the conversion does not
  // write when given an explicit length.
  if (!output || outputChars < 1) return false;
  output[0] = L'\0';
  if (!source || sourceLength <= 0) return false;
  const int stored = MultiByteToWideChar(CP_ACP, 0, source, sourceLength, output, outputChars - 1);
  if (stored <= 0) {
    // Too long for the output: the part that fits.
    const int fits = MultiByteToWideChar(CP_ACP, 0, source, sourceLength < outputChars - 1 ? sourceLength
                                                                                            : outputChars - 1,
                                         output, outputChars - 1);
    output[fits > 0 ? fits : 0] = L'\0';
    return fits > 0;
  }
  output[stored] = L'\0';
  return true;
}

bool ModuleFolder(wchar_t (&folder)[kPathChars]) {
  const DWORD length = Sys::GetModuleFileNameW(nullptr, folder, kPathChars);
  // A length equal to the buffer size means the path was cut.
  if (length == 0 || length >= kPathChars) return false;
  wchar_t* slash = folder + length;
  while (slash > folder && slash[-1] != L'\\') --slash;
  *slash = L'\0';
  return true;
}

}  // namespace

// The layout holds for the process and is taken by windows created afterwards, so windows already
// open keep theirs.
bool SetDefaultLayout(bool rightToLeft) {
  using SetLayoutFn = BOOL(WINAPI*)(DWORD);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto setLayout = LibraryEntry<SetLayoutFn>(user32, "SetProcessDefaultLayout");
  if (!setLayout) return true;  // older systems lay out left to right only
  return setLayout(rightToLeft ? LAYOUT_RTL : 0) != FALSE;
}

bool Translator::LoadFrom(const wchar_t* folder) {
  wchar_t path[kPathChars];
  const int length = lstrlenW(folder);
  const wchar_t* separator = length > 0 && folder[length - 1] != L'\\' ? L"\\" : L"";
  if (!FormatFits(path, kPathChars, L"%s%s%s", folder, separator, kLibraryName)) return false;
  return library_.Load(true, path, nullptr, 0);
}

bool Translator::Bind(const wchar_t* folder) {
  Release();
  wchar_t first[kPathChars];
  if (folder && *folder) {
    // An empty or null folder means the folder of the running program.
    lstrcpynW(first, folder, kPathChars);
  } else if (!ModuleFolder(first)) {
    return false;
  }
  if (!LoadFrom(first)) {
    // The parent folder: the distribution's root when the first was its "Program Files".
    int end = lstrlenW(first);
    while (end > 0 && first[end - 1] == L'\\') --end;
    while (end > 0 && first[end - 1] != L'\\') --end;
    if (end == 0) return false;
    first[end] = L'\0';
    if (!LoadFrom(first)) return false;
  }
  // The library is used with all of its functions or not at all, so the other methods need not
  // test each pointer.
  if (!ResolveEntryPoints()) {
    ClearEntryPoints();
    library_.Free();
    return false;
  }
  return true;
}

bool Translator::ResolveEntryPoints() {
  // The positions in `found` follow the order of kNames, so a change to one needs the same change
  // in the assignments below. The members are set only after all eight names were found.
  FARPROC found[8] = {};
  static const char* const kNames[8] = {"lfTranslateStrW",  "lfTryTranslateStrW", "lfTranslateDialogW",
                                        "lfTranslateMenuW", "lfReset",            "lfLoadLang",
                                        "lfSetDialogLayout", "lfSetTextDirection"};
  for (int i = 0; i < 8; ++i)
    if (!library_.Lookup(kNames[i], false, &found[i]) || !found[i]) return false;
  translateString_ = reinterpret_cast<TranslateStrFn>(reinterpret_cast<void*>(found[0]));
  tryTranslateString_ = reinterpret_cast<TranslateStrFn>(reinterpret_cast<void*>(found[1]));
  translateDialog_ = reinterpret_cast<TranslateDialogFn>(reinterpret_cast<void*>(found[2]));
  translateMenu_ = reinterpret_cast<TranslateMenuFn>(reinterpret_cast<void*>(found[3]));
  reset_ = reinterpret_cast<ResetFn>(reinterpret_cast<void*>(found[4]));
  loadLanguage_ = reinterpret_cast<LoadLangFn>(reinterpret_cast<void*>(found[5]));
  setDialogLayout_ = reinterpret_cast<SetLayoutFn>(reinterpret_cast<void*>(found[6]));
  setTextDirection_ = reinterpret_cast<SetDirectionFn>(reinterpret_cast<void*>(found[7]));
  return true;
}

void Translator::ClearEntryPoints() {
  translateString_ = tryTranslateString_ = nullptr;
  translateDialog_ = nullptr;
  translateMenu_ = nullptr;
  reset_ = nullptr;
  loadLanguage_ = nullptr;
  setDialogLayout_ = nullptr;
  setTextDirection_ = nullptr;
}

void Translator::Release() {
  // The language is reset while the library is still loaded, because reset_ points into it. The
  // pointers are cleared before the library is freed, so none is left pointing at unloaded code.
  // With nothing bound, reset_ is null and this step is skipped.
  if (reset_ && language_ != kNoLanguage) reset_(language_);
  language_ = kNoLanguage;
  notLoaded_ = true;
  rightToLeft_ = false;
  localeNumber_ = 0;
  languagePath_[0] = L'\0';
  ClearEntryPoints();
  library_.Free();
}

// Looks the key up in the loaded language and compares without regard to case. It uses language_,
// so the handle must be stored before the call.
bool Translator::KeyReads(const char* key, const wchar_t* expected) {
  wchar_t value[64];
  return translateString_(language_, value, 64, key, 0) > 0 && lstrcmpiW(value, expected) == 0;
}

bool Translator::ActivateLanguage(const wchar_t* path) {
  if (!library_.Module() || !reset_) return false;
  // Only one language is held at a time; the old handle is given back before another is loaded.
  if (language_ != kNoLanguage) {
    reset_(language_);
    language_ = kNoLanguage;
  }
  notLoaded_ = false;
  rightToLeft_ = false;
  localeNumber_ = 0;
  lstrcpynW(languagePath_, path ? path : L"", kPathChars);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // No path, a missing file, a folder or an empty file all mean English: the layout goes back to
  // left to right, and the call counts as a success.
  if (!path || !*path || !Sys::GetFileAttributesExW(path, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.nFileSizeLow == 0 && data.nFileSizeHigh == 0)) {
    SetDefaultLayout(false);
    notLoaded_ = true;
    return true;
  }
  DWORD handle = kNoLanguage;
  if (!loadLanguage_(path, &handle)) {
    // Nothing is loaded: the services answer in English.
    notLoaded_ = true;
    return false;
  }
  language_ = handle;
  // Either of two keys in the language file marks a language read from right to left.
  rightToLeft_ = KeyReads("RightToLeft", L"TRUE") || KeyReads("LANGUAGE_READ_START", L"Right");
  // The identifier comes from the file itself, not through the library. When it has none, the
  // number stays 0.
  ReadLocaleNumber(path, &localeNumber_);
  // False here means only that the layout could not be set; the language stays loaded.
  return SetDefaultLayout(rightToLeft_);
}

bool Translator::TranslateString(wchar_t* output, int outputChars, const char* source, int sourceLength,
                                 bool checkFormats, bool* found) {
  // The return value tells whether the output holds text, which may be the source. Only `found`
  // tells whether a translation was used.
  if (found) *found = false;
  if (!output || outputChars < 1) return false;
  output[0] = L'\0';
  if (!source) return false;
  // A length of 0 or less means a terminated text. Longer sources are cut to 2047 bytes, so that
  // the copy keeps room for its terminator.
  if (sourceLength <= 0) sourceLength = lstrlenA(source);
  if (sourceLength >= kSourceBytes) sourceLength = kSourceBytes - 1;
  // A terminated copy for the format check.
  char key[kSourceBytes];
  CopyMemory(key, source, static_cast<size_t>(sourceLength));
  key[sourceLength] = '\0';
  if (!IsActive()) return StoreSource(output, outputChars, key, sourceLength);
  // With `found` the library's try function is used, whose result tells a missing text apart. A
  // translation whose formats differ from the source's counts as missing as well.
  if (found && tryTranslateString_) {
    if (tryTranslateString_(language_, output, outputChars, key, sourceLength) > 0 &&
        (!checkFormats || TranslationFormatsMatch(key, output))) {
      *found = true;
      return true;
    }
    return StoreSource(output, outputChars, key, sourceLength);
  }
  // The library may already have written to the output; StoreSource overwrites that with the
  // source text.
  if (translateString_(language_, output, outputChars, key, sourceLength) < 1 ||
      (checkFormats && !TranslationFormatsMatch(key, output)))
    return StoreSource(output, outputChars, key, sourceLength);
  return output[0] != L'\0';
}

int Translator::TranslateDialog(HWND dialog, bool skipLayout) {
  if (!IsBound()) return -1;
  // The layout is set even without a language, then as left to right, before the call returns -1.
  if (!skipLayout) setDialogLayout_(dialog, rightToLeft_ && !notLoaded_);
  if (notLoaded_) return -1;
  return translateDialog_(language_, dialog);
}

int Translator::TranslateMenu(HMENU menu) {
  if (!IsActive()) return -1;
  return translateMenu_(language_, menu);
}
