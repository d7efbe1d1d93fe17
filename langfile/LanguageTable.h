#pragma once
// The translation table of one language file: lines of the form "English text" = "translation", with the
// escapes \n, \r, \t, \\ and \" inside the quotes. Comment lines ("// ...") and every other line are skipped.
// The file may be UTF-16, UTF-8 or ANSI (the text-file classes decide by its byte-order mark).
#include <windows.h>

#include <cstddef>
#include <string>
#include <unordered_map>

class cStringBuffer;

class LanguageTable {
 public:
  // Longest line looked at; a longer line is cut, which leaves its closing quote out, so it is skipped.
  static constexpr int kLineChars = 8192;

  bool LoadFile(const wchar_t* path);
  // Reads the size bytes at data as a language file (for tests and the fuzz loop).
  void LoadText(const BYTE* data, size_t size);

  // The translation of exactly this text, or nullptr.
  const std::wstring* Find(const std::wstring& text) const;
  // As Find, and when that finds nothing, the text without its leading and trailing blanks; the blanks are put
  // back around the translation. Empty when neither is present.
  bool Translate(const std::wstring& text, std::wstring& translation) const;
  size_t Size() const { return entries_.size(); }

 private:
  void ReadLines(cStringBuffer& reader);
  void ParseLine(const wchar_t* line, int length);

  std::unordered_map<std::wstring, std::wstring> entries_;
};

// Reads a quoted text with its escapes at `at` (which points at the opening quote) into `text`; on success `at`
// points past the closing quote. False when there is no opening or no closing quote.
bool ReadQuotedText(const wchar_t*& at, const wchar_t* end, std::wstring& text);
