/*
 * Reads a language file's display name and language identifier without the translation library.
 * Each lookup opens the file, finds the line that begins with a key and hands the rest of that
 * line to a small parser, either for quoted text or for a number.
 */
#include "LanguageFiles.h"

#include <cwchar>
#include <initializer_list>
#include <memory>
#include <new>

#include "../foundation/StringFile.h"

namespace {

constexpr int kLineChars = 1024;

// An empty file counts as unreadable. Each call opens the file anew, so keys are found whatever
// their order in it.
bool FindInFile(const wchar_t* path, const wchar_t* prefix, wchar_t* rest, int capacity) {
  std::unique_ptr<cStringFile> file(new (std::nothrow) cStringFile());
  if (!file || !path || !file->Open(path, false) || file->FileSize() == 0) return false;
  return file->FindLine(prefix, rest, capacity);
}

// The rest of a line with the blanks outside quotes removed, so that `"KEY" = "1031"` reads as `="1031"`.
void Compact(const wchar_t* rest, wchar_t* compact, int capacity) {
  int used = 0;
  bool quoted = false;
  for (const wchar_t* p = rest; *p && used < capacity - 1; ++p) {
    if (*p == L'"') quoted = !quoted;
    if (!quoted && (*p == L' ' || *p == L'\t')) continue;
    compact[used++] = *p;
  }
  compact[used] = L'\0';
}

// `number` is written only on success. A negative decimal is refused, as identifiers are unsigned.
bool ScanNumber(const wchar_t* text, const wchar_t* pattern, bool hex, unsigned* number) {
  if (hex) {
    unsigned value = 0;
    if (swscanf(text, pattern, &value) != 1) return false;
    *number = value;
    return true;
  }
  int value = 0;
  if (swscanf(text, pattern, &value) != 1 || value < 0) return false;
  *number = static_cast<unsigned>(value);
  return true;
}

}  // namespace

bool QuotedValue(const wchar_t* rest, wchar_t* value, int capacity) {
  const wchar_t* open = wcschr(rest, L'"');
  if (!open) return false;
  const wchar_t* close = wcschr(open + 1, L'"');
  if (!close) return false;
  // The length excludes both quotes and must leave room for the terminator; text that is too long
  // is refused, not cut.
  const int length = static_cast<int>(close - open - 1);
  if (length >= capacity) return false;
  CopyMemory(value, open + 1, static_cast<size_t>(length) * sizeof(wchar_t));
  value[length] = L'\0';
  return true;
}

bool ParseLocaleNumber(const wchar_t* rest, unsigned* number) {
  wchar_t compact[kLineChars];
  Compact(rest, compact, kLineChars);
  // Also without the equals sign, for the patterns that have none.
  const wchar_t* value = compact[0] == L'=' ? compact + 1 : compact;
  // Hexadecimal goes first, because %d would read "0x0407" as 0 and stop at the x. The line rest `
  // = "0x0407"` becomes `="0x0407"` and gives 1031 by the first pattern; ` = "1031"` fails both
  // hexadecimal patterns and gives 1031 by the third.
  return ScanNumber(compact, L"=\"0x%x\"", true, number) || ScanNumber(value, L"0x%x", true, number) ||
         ScanNumber(compact, L"=\"%d\"", false, number) || ScanNumber(value, L"%d", false, number);
}

bool ReadLanguageDisplayName(const wchar_t* path, wchar_t (&name)[kLanguageNameChars + 1]) {
  wchar_t rest[kLineChars];
  name[0] = L'\0';
  // The first source that is present decides: an empty or too long NativeName fails at once and
  // does not fall back to the keys below.
  if (FindInFile(path, L"// NativeName = ", rest, kLineChars)) {
    if (lstrlenW(rest) > kLanguageNameChars) return false;
    lstrcpynW(name, rest, kLanguageNameChars + 1);
    return name[0] != L'\0';
  }
  for (const wchar_t* key : {L"\"LANGUAGE_NAME_NEUTRAL\"", L"\"LANGUAGE_NAME_NATIVE\""}) {
    if (FindInFile(path, key, rest, kLineChars)) return QuotedValue(rest, name, kLanguageNameChars + 1) && name[0];
  }
  return false;
}

bool ReadLocaleNumber(const wchar_t* path, unsigned* number) {
  wchar_t rest[kLineChars];
  return number && FindInFile(path, L"\"LANGUAGE_LOCALE_NUMBER\"", rest, kLineChars) &&
         ParseLocaleNumber(rest, number);
}
