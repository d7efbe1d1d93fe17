#include "ResourceStrings.h"

#include <cstdarg>

#include "../log/EngineContext.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../localization/Translation.h"

namespace {

// The texts handed out: each stays valid until its slot (or the formatted text) is loaded again.
struct LoadedTexts {
  wchar_t slots[2][kLoadedStringChars];
  wchar_t formatted[kFormattedStringChars];
};

LoadedTexts& Loaded() {
  static LoadedTexts texts;
  return texts;
}

// The text in the active translation, else as the resources hold it. Translations whose placeholders differ
// from the English text's are not used, so that formatting a text never reads arguments that were not passed.
bool LoadTranslated(HINSTANCE module, UINT id, wchar_t* buffer, int capacity) {
  if (LoadTranslatedString(module, id, buffer, capacity, true)) return true;
  return Sys::LoadStringW(module, id, buffer, capacity) > 0;
}

}  // namespace

const wchar_t* LoadResourceString(HINSTANCE module, UINT id, int slot) {
  if (slot < 0 || slot > 1) return kNullText;
  wchar_t* text = Loaded().slots[slot];
  if (!LoadTranslated(module, id, text, kLoadedStringChars)) return kNullText;
  return text;
}

const wchar_t* LoadBuiltInString(HINSTANCE module, UINT id, int slot) {
  if (slot < 0 || slot > 1) return kNullText;
  wchar_t* text = Loaded().slots[slot];
  if (Sys::LoadStringW(module, id, text, kLoadedStringChars) <= 0) return kNullText;
  return text;
}

const wchar_t* FormatResourceStringV(UINT id, va_list args) {
  wchar_t format[kLoadedStringChars];
  if (!LoadTranslated(Shared().languageInstance, id, format, kLoadedStringChars)) return kNullText;
  wchar_t* text = Loaded().formatted;
  FormatToBuffer(text, kFormattedStringChars, format, args);
  return text;
}

const wchar_t* FormatResourceString(UINT id, ...) {
  va_list args;
  va_start(args, id);
  const wchar_t* text = FormatResourceStringV(id, args);
  va_end(args);
  return text;
}
