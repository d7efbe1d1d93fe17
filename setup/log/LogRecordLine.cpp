#include "LogRecordLine.h"

#include <cwchar>

#include "../foundation/FormatW.h"

namespace {

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads a field the way "%x" does: an optional 0x, then hexadecimal digits up to the first other
// character. False when there is no digit at all, or more digits than 32 bits hold.
bool ParseHexField(const wchar_t* field, int length, DWORD* result) {
  int i = 0;
  if (length >= 3 && field[0] == L'0' && (field[1] == L'x' || field[1] == L'X') && HexDigit(field[2]) >= 0) i = 2;
  DWORD value = 0;
  const int first = i;
  int significant = 0;  // digits after leading zeros: more than 8 do not fit 32 bits and would wrap
  for (; i < length && HexDigit(field[i]) >= 0; ++i) {
    if (significant > 0 || HexDigit(field[i]) != 0) ++significant;
    value = (value << 4) | static_cast<DWORD>(HexDigit(field[i]));
  }
  if (i == first || significant > 8) return false;
  *result = value;
  return true;
}

}  // namespace

void CopyLogRecordText(wchar_t (&target)[kLogTextChars + 1], const wchar_t* text) {
  // A line end would end the record's line early and make the rest of the text a line of its own.
  size_t length = 0;
  while (text && length < kLogTextChars && text[length] && text[length] != L'\r' && text[length] != L'\n') ++length;
  if (length) wmemcpy(target, text, length);
  target[length] = L'\0';
}

int FormatLogRecordLine(DWORD kind, DWORD value, const wchar_t* text, wchar_t (&line)[kLogLineChars]) {
  wchar_t cut[kLogTextChars + 1];
  CopyLogRecordText(cut, text);
  // Two numbers of at most 8 digits, two blanks, CR LF and 259 characters always fit in the buffer.
  return FormatToBufferF(line, kLogLineChars, L"%X %X %s\r\n", kind, value, cut);
}

bool ParseLogRecordLine(const wchar_t* line, int length, LogRecord* record) {
  int i = 0;
  const int kindStart = i;
  while (i < length && line[i] != L' ') ++i;
  DWORD kind = 0, value = 0;
  if (!ParseHexField(line + kindStart, i - kindStart, &kind)) return false;
  while (i < length && line[i] == L' ') ++i;
  const int valueStart = i;
  while (i < length && line[i] != L' ') ++i;
  if (!ParseHexField(line + valueStart, i - valueStart, &value)) return false;
  if (i >= length) return false;  // no blank after the value: the text field is missing
  while (i < length && line[i] == L' ') ++i;
  const int textLength = length - i < kLogTextChars ? length - i : kLogTextChars;
  record->kind = kind;
  record->value = value;
  if (textLength > 0) wmemcpy(record->text, line + i, textLength);
  record->text[textLength] = L'\0';
  return true;
}
