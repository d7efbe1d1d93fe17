// The exported functions: each catches whatever the work inside throws, so nothing crosses into the caller.
#include "LangFile.h"

#include <memory>
#include <string>

#include "LanguageRegistry.h"
#include "WindowTranslation.h"

namespace {

// Longest narrow source text taken; longer ones are translated by their first part.
constexpr int kMaxSourceChars = 32768;

// Converts the narrow text from the ANSI code page to UTF-16. A length of zero or less means a
// zero-terminated text, whose end is searched for within kMaxSourceChars. Null and empty texts
// return false.
bool WideSource(const char* source, int sourceLength, std::wstring& wide) {
  if (!source) return false;
  int length = sourceLength;
  if (length <= 0) {
    length = 0;
    while (length < kMaxSourceChars && source[length]) ++length;
  }
  // A length given by the caller is limited as well: 40000 becomes 32768.
  if (length > kMaxSourceChars) length = kMaxSourceChars;
  if (length == 0) return false;
  // The first call only asks for the size. As the length is passed explicitly, no terminator is
  // counted and `wide` holds just the text.
  const int chars = MultiByteToWideChar(CP_ACP, 0, source, length, nullptr, 0);
  if (chars <= 0) return false;
  wide.resize(static_cast<size_t>(chars));
  return MultiByteToWideChar(CP_ACP, 0, source, length, wide.data(), chars) == chars;
}

// outputChars includes the terminator: "Hello" with room for 4 is stored as "Hel" and returns 3.
// With room for 1, only the terminator is written and the result is 0.
int StoreTranslation(const std::wstring& translation, wchar_t* output, int outputChars) {
  if (!output || outputChars < 1) return 0;
  int length = static_cast<int>(translation.size());
  if (length > outputChars - 1) length = outputChars - 1;
  translation.copy(output, static_cast<size_t>(length));
  output[length] = L'\0';
  return length;
}

// Shared body of both string exports. The translation is copied to the output inside the callback,
// while the registry is locked, because the string belongs to the table and another thread could
// release that table afterwards. Without a translation the result is 0 and the output stays
// untouched.
int TranslateSource(DWORD handle, wchar_t* output, int outputChars, const char* source, int sourceLength,
                    bool exactOnly) {
  if (!output || outputChars < 1) return 0;
  std::wstring wide;
  if (!WideSource(source, sourceLength, wide)) return 0;
  int stored = 0;
  LanguageRegistry::With(handle, [&](const LanguageTable& table) {
    std::wstring translation;
    if (exactOnly) {
      if (const std::wstring* found = table.Find(wide)) stored = StoreTranslation(*found, output, outputChars);
    } else if (table.Translate(wide, translation)) {
      stored = StoreTranslation(translation, output, outputChars);
    }
  });
  return stored;
}

}  // namespace

// The registry exists from process attach to detach, so the exports can rely on it in between.
// Thread notifications do nothing.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) LanguageRegistry::Initialize();
  if (reason == DLL_PROCESS_DETACH) LanguageRegistry::Shutdown();
  return TRUE;
}

// A table enters the registry only after it has loaded. On every failure the unique_ptr frees it
// and *handle is not written.
LANGFILE_API BOOL WINAPI lfLoadLang(const wchar_t* path, DWORD* handle) {
  try {
    if (!path || !handle) return FALSE;
    std::unique_ptr<LanguageTable> table(new LanguageTable());
    if (!table->LoadFile(path)) return FALSE;
    const DWORD added = LanguageRegistry::Add(std::move(table));
    if (!added) return FALSE;
    *handle = added;
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

LANGFILE_API BOOL WINAPI lfReset(DWORD handle) { return LanguageRegistry::Remove(handle); }

LANGFILE_API int WINAPI lfTranslateStrW(DWORD handle, wchar_t* output, int outputChars, const char* source,
                                        int sourceLength) {
  try {
    return TranslateSource(handle, output, outputChars, source, sourceLength, false);
  } catch (...) {
    return 0;
  }
}

LANGFILE_API int WINAPI lfTryTranslateStrW(DWORD handle, wchar_t* output, int outputChars, const char* source,
                                           int sourceLength) {
  try {
    return TranslateSource(handle, output, outputChars, source, sourceLength, true);
  } catch (...) {
    return 0;
  }
}

LANGFILE_API int WINAPI lfTranslateDialogW(DWORD handle, HWND dialog) {
  try {
    if (!dialog || !IsWindow(dialog)) return -1;
    // The callback does not run for an unknown handle, so -1 remains. A known language that
    // replaces nothing gives 0.
    int count = -1;
    LanguageRegistry::With(handle, [&](const LanguageTable& table) { count = TranslateWindowTexts(table, dialog); });
    return count;
  } catch (...) {
    return -1;
  }
}

LANGFILE_API int WINAPI lfTranslateMenuW(DWORD handle, HMENU menu) {
  try {
    if (!menu || !IsMenu(menu)) return -1;
    int count = -1;
    // Depth 0 marks the top menu; the walk counts up from there to its limit.
    LanguageRegistry::With(handle, [&](const LanguageTable& table) { count = TranslateMenuTexts(table, menu, 0); });
    return count;
  } catch (...) {
    return -1;
  }
}

LANGFILE_API BOOL WINAPI lfSetDialogLayout(HWND dialog, BOOL rightToLeft) {
  return SetWindowLayout(dialog, rightToLeft != FALSE);
}

LANGFILE_API int WINAPI lfSetTextDirection(HWND window, BOOL rightToLeft) {
  return SetReadingOrder(window, rightToLeft != FALSE);
}
