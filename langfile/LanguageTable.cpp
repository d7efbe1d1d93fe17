/*
 * Turns the lines of a language file into a map from source text to translation and answers
 * lookups in it. LoadFile and LoadText both empty the map first and then pass their reader to
 * ReadLines, which hands every line to ParseLine. Lookups change nothing in the table.
 */
#include "LanguageTable.h"

#include <memory>
#include <new>

#include "foundation/StringFile.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

const wchar_t* SkipBlanks(const wchar_t* at, const wchar_t* end) {
  while (at < end && IsBlank(*at)) ++at;
  return at;
}

wchar_t Unescaped(wchar_t c) {
  switch (c) {
    case L'n':
      return L'\n';
    case L'r':
      return L'\r';
    case L't':
      return L'\t';
    default:
      return c;  // \\ and \" stand for themselves
  }
}

}  // namespace

// `at` moves only on success. On failure `text` may hold the part read so far, so callers must go
// by the result.
bool ReadQuotedText(const wchar_t*& at, const wchar_t* end, std::wstring& text) {
  text.clear();
  if (at >= end || *at != L'"') return false;
  for (const wchar_t* p = at + 1; p < end; ++p) {
    if (*p == L'"') {
      at = p + 1;
      return true;
    }
    // An escaped quote does not end the text. A backslash before any other character is kept as it
    // stands, so "C:\data" stays whole, while the "\n" in "C:\new" becomes a line break.
    if (*p == L'\\' && p + 1 < end) {
      const wchar_t next = p[1];
      if (next == L'n' || next == L'r' || next == L't' || next == L'\\' || next == L'"') {
        text.push_back(Unescaped(next));
        ++p;
        continue;
      }
    }
    text.push_back(*p);
  }
  return false;
}

// The old entries are gone even when loading fails. True means that the file could be opened and
// mapped, not that it held a usable line.
bool LanguageTable::LoadFile(const wchar_t* path) {
  entries_.clear();
  std::unique_ptr<cStringFile> file(new (std::nothrow) cStringFile());
  if (!file || !path || !file->Open(path, false)) return false;
  if (file->FileSize() == 0) return false;
  if (!file->MapView()) return false;
  ReadLines(*file);
  file->Close();
  return true;
}

void LanguageTable::LoadText(const BYTE* data, size_t size) {
  entries_.clear();
  cStringBuffer reader;
  reader.SetText(data, size);
  ReadLines(reader);
}

void LanguageTable::ReadLines(cStringBuffer& reader) {
  std::unique_ptr<wchar_t[]> line(new (std::nothrow) wchar_t[kLineChars]);
  if (!line) return;
  int length = 0;
  while (reader.ReadLine(line.get(), kLineChars, &length)) ParseLine(line.get(), length);
}

// Accepts a quoted key, an equals sign and a quoted value with blanks between them, and ignores
// whatever follows the value. An empty key rejects the line; an empty value is stored.
void LanguageTable::ParseLine(const wchar_t* line, int length) {
  const wchar_t* end = line + length;
  const wchar_t* at = SkipBlanks(line, end);
  std::wstring key, value;
  if (!ReadQuotedText(at, end, key) || key.empty()) return;
  at = SkipBlanks(at, end);
  if (at >= end || *at != L'=') return;
  at = SkipBlanks(at + 1, end);
  if (!ReadQuotedText(at, end, value)) return;
  entries_.emplace(std::move(key), std::move(value));  // the first line of a key counts
}

const std::wstring* LanguageTable::Find(const std::wstring& text) const {
  const auto found = entries_.find(text);
  return found == entries_.end() ? nullptr : &found->second;
}

bool LanguageTable::Translate(const std::wstring& text, std::wstring& translation) const {
  if (const std::wstring* exact = Find(text)) {
    translation = *exact;
    return true;
  }
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  // A text of blanks alone has nothing to look up, and one without outer blanks has already failed
  // above. For "  Open " first is 2 and last is 6, so "Open" is looked up and two blanks and one
  // are put back around its translation.
  if (first == last || (first == 0 && last == text.size())) return false;
  const std::wstring* trimmed = Find(text.substr(first, last - first));
  if (!trimmed) return false;
  translation = text.substr(0, first) + *trimmed + text.substr(last);
  return true;
}
