#pragma once
// The binding of the translation library langfile2.dll: one language file active at a time, and the services
// the setup uses (strings, dialogs, menus, the reading direction). Without the library or a language every
// service gives the English text back.
#include <windows.h>

#include "LocalizedRun.h"
#include "../platform/Dll.h"

class Translator {
 public:
  static constexpr DWORD kNoLanguage = 0xFFFFFFFF;
  static constexpr const wchar_t* kLibraryName = L"langfile2.dll";

  Translator() = default;
  ~Translator() { Release(); }
  Translator(const Translator&) = delete;
  Translator& operator=(const Translator&) = delete;

  // Loads the library from `folder` (nullptr: the setup's own folder), else from that folder's parent, and
  // resolves its eight entry points. False when the library or any entry point is missing.
  bool Bind(const wchar_t* folder);
  // Makes the language file at `path` the active one; no path, a missing or an empty file means English (true).
  // False when the library is not bound or cannot load the file.
  bool ActivateLanguage(const wchar_t* path);
  // Resets the language and releases the library.
  void Release();

  bool IsBound() const { return library_.Module() != nullptr && translateString_ != nullptr; }
  // A language is loaded.
  bool IsActive() const { return IsBound() && !notLoaded_; }
  bool RightToLeft() const { return IsActive() && rightToLeft_; }
  const wchar_t* LanguagePath() const { return languagePath_; }
  // "LANGUAGE_LOCALE_NUMBER" of the active language, 0 when none.
  unsigned LocaleNumber() const { return IsActive() ? localeNumber_ : 0; }

  // Translates the narrow `source` (sourceLength characters, 0: up to its NUL) into `output`. With
  // `checkFormats` a translation whose specifiers differ from the source's is refused. Without a translation
  // the source itself is stored. `found` (optional) tells whether a translation was used. True when the
  // output holds any text.
  bool TranslateString(wchar_t* output, int outputChars, const char* source, int sourceLength, bool checkFormats,
                       bool* found);
  // Mirrors the dialog as the language reads unless skipLayout, then translates its texts. -1 when no language
  // is active.
  int TranslateDialog(HWND dialog, bool skipLayout);
  int TranslateMenu(HMENU menu);

  // Tests look names up through a table of their own.
  void SetProcLookup(CDll::ProcLookup lookup) { library_.SetProcLookup(lookup); }

 private:
  using LoadLangFn = BOOL(WINAPI*)(const wchar_t*, DWORD*);
  using ResetFn = BOOL(WINAPI*)(DWORD);
  using TranslateStrFn = int(WINAPI*)(DWORD, wchar_t*, int, const char*, int);
  using TranslateDialogFn = int(WINAPI*)(DWORD, HWND);
  using TranslateMenuFn = int(WINAPI*)(DWORD, HMENU);
  using SetLayoutFn = BOOL(WINAPI*)(HWND, BOOL);
  using SetDirectionFn = int(WINAPI*)(HWND, BOOL);

  bool LoadFrom(const wchar_t* folder);
  bool ResolveEntryPoints();
  void ClearEntryPoints();
  bool KeyReads(const char* key, const wchar_t* expected);

  CDll library_;
  bool notLoaded_ = true;
  DWORD language_ = kNoLanguage;
  bool rightToLeft_ = false;
  unsigned localeNumber_ = 0;
  wchar_t languagePath_[kPathChars] = {};
  TranslateStrFn translateString_ = nullptr;
  TranslateStrFn tryTranslateString_ = nullptr;
  TranslateDialogFn translateDialog_ = nullptr;
  TranslateMenuFn translateMenu_ = nullptr;
  ResetFn reset_ = nullptr;
  LoadLangFn loadLanguage_ = nullptr;
  SetLayoutFn setDialogLayout_ = nullptr;
  SetDirectionFn setTextDirection_ = nullptr;
};

// Sets the process's default window layout (user32 "SetProcessDefaultLayout", where the system has it).
bool SetDefaultLayout(bool rightToLeft);
