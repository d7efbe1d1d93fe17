#include "ResourceStrings.h"

#include <cstdarg>

#include "../app/SetupApp.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../localization/Translation.h"

namespace {

wchar_t g_slots[2][kLoadedStringChars];
wchar_t g_formatted[kFormattedStringChars];

// The text in the active translation, else as the resources hold it. Translations whose placeholders differ
// from the English text's are not used, so that formatting a text never reads arguments that were not passed.
bool LoadTranslated(HINSTANCE module, UINT id, wchar_t* buffer, int capacity) {
  if (LoadTranslatedString(module, id, buffer, capacity, true)) return true;
  return Sys::LoadStringW(module, id, buffer, capacity) > 0;
}

}  // namespace

const wchar_t* LoadResourceString(HINSTANCE module, UINT id, int slot) {
  if (slot < 0 || slot > 1) return kNullText;
  if (!LoadTranslated(module, id, g_slots[slot], kLoadedStringChars)) return kNullText;
  return g_slots[slot];
}

const wchar_t* LoadBuiltInString(HINSTANCE module, UINT id, int slot) {
  if (slot < 0 || slot > 1) return kNullText;
  if (Sys::LoadStringW(module, id, g_slots[slot], kLoadedStringChars) <= 0) return kNullText;
  return g_slots[slot];
}

const wchar_t* FormatResourceStringV(UINT id, va_list args) {
  wchar_t format[kLoadedStringChars];
  if (!LoadTranslated(g_setup.languageInstance, id, format, kLoadedStringChars)) return kNullText;
  FormatToBuffer(g_formatted, kFormattedStringChars, format, args);
  return g_formatted;
}

const wchar_t* FormatResourceString(UINT id, ...) {
  va_list args;
  va_start(args, id);
  const wchar_t* text = FormatResourceStringV(id, args);
  va_end(args);
  return text;
}
