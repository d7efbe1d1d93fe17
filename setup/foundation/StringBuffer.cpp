/*
 * Reads lines of text out of a block of bytes in one of four encodings. SetText or SetTextAs sets
 * the block, then ReadLine pulls characters through DecodeNext, and FindLine rewinds and reads
 * line by line. Before bytes are looked at, EnsureAvailable checks that they are there and
 * otherwise calls MoreText, which a derived class may use to swap the block. For that reason
 * data_, size_ and position_ must be read afresh after each such call.
 */
#include "StringBuffer.h"

#include <cwchar>

namespace {

constexpr wchar_t kReplacementChar = 0xFFFD;

bool IsContinuationByte(BYTE b) { return (b & 0xC0) == 0x80; }

}  // namespace

void cStringBuffer::SetText(const BYTE* data, size_t size) {
  size_t start = 0;
  TextEncoding encoding = TextEncoding::Utf16LE;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    start = 2;
  } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    encoding = TextEncoding::Utf16BE;
    start = 2;
  } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    encoding = TextEncoding::Utf8;
    // Without a mark a zero among the first two bytes decides: 41 42 is ANSI, 41 00 is UTF-16LE. A
    // single non-zero byte is ANSI, and an empty block counts as UTF-16LE.
    start = 3;
  } else if (size == 1 ? data[0] != 0 : (size >= 2 && data[0] != 0 && data[1] != 0)) {
    encoding = TextEncoding::Ansi;
  }
  SetTextAs(data, size, encoding, start);
  // Set after SetTextAs, which resets it to 0, so that Rewind returns to just behind the mark.
  textStart_ = position_;
}

void cStringBuffer::SetTextAs(const BYTE* data, size_t size, TextEncoding encoding, size_t position) {
  data_ = data;
  size_ = data ? size : 0;
  encoding_ = encoding;
  textStart_ = 0;
  // Must follow size_, because SetPosition limits the position to it. This keeps size_ - position_
  // from wrapping below zero.
  SetPosition(position);
}

void cStringBuffer::ClearText() {
  data_ = nullptr;
  size_ = position_ = textStart_ = 0;
}

// True without any growth means the end of the text, not an error; EnsureAvailable tells this by
// the unchanged byte count.
bool cStringBuffer::MoreText() { return true; }

bool cStringBuffer::EnsureAvailable(size_t bytes) {
  // Loops because one call may bring some bytes but still too few.
  while (size_ - position_ < bytes) {
    const size_t before = size_ - position_;
    if (!MoreText()) return false;
    if (size_ - position_ <= before) return false;  // the block did not grow: end of the text
  }
  return true;
}

int cStringBuffer::DecodeNext(wchar_t units[2]) {
  switch (encoding_) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      if (!EnsureAvailable(2)) {
        position_ = size_;  // a lone last byte is no character
        return 0;
      }
      const BYTE first = data_[position_], second = data_[position_ + 1];
      position_ += 2;
      units[0] = encoding_ == TextEncoding::Utf16LE ? static_cast<wchar_t>(first | (second << 8))
                                                    : static_cast<wchar_t>((first << 8) | second);
      return 1;
    }
    case TextEncoding::Utf8:
    case TextEncoding::Ansi:
    default: {
      if (!EnsureAvailable(1)) return 0;
      const BYTE lead = data_[position_];
      // Below 0x80 both byte encodings are plain ASCII.
      if (lead < 0x80) {
        ++position_;
        units[0] = lead;
        return 1;
      }
      return encoding_ == TextEncoding::Utf8 ? DecodeUtf8(lead, units) : DecodeAnsi(lead, units);
    }
  }
}

// E2 82 AC starts with 2 from the lead byte and takes six bits from each following byte, giving
// 0x20AC. The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Since a bad
// sequence costs only its first byte, decoding picks up again at the very next one.
int cStringBuffer::DecodeUtf8(BYTE lead, wchar_t units[2]) {
  size_t length = 0;
  DWORD codePoint = 0, minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  }
  // A malformed sequence costs one byte and reads as the replacement character.
  bool valid = length > 0 && EnsureAvailable(length);
  for (size_t i = 1; valid && i < length; ++i) {
    const BYTE next = data_[position_ + i];
    if (!IsContinuationByte(next)) valid = false;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  if (valid && (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)))
    valid = false;
  if (!valid) {
    ++position_;
    units[0] = kReplacementChar;
    return 1;
  }
  position_ += length;
  if (codePoint < 0x10000) {
    units[0] = static_cast<wchar_t>(codePoint);
    return 1;
  }
  // Splits into a surrogate pair: 0x1F600 leaves 0xF600, which gives D83D and DE00.
  codePoint -= 0x10000;
  units[0] = static_cast<wchar_t>(0xD800 + (codePoint >> 10));
  units[1] = static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
  return 2;
}

int cStringBuffer::DecodeAnsi(BYTE lead, wchar_t units[2]) {
  char bytes[2] = {static_cast<char>(lead), 0};
  int count = 1;
  if (IsDBCSLeadByte(lead) && EnsureAvailable(2)) {
    const BYTE trail = data_[position_ + 1];
    // A line end or zero after a lead byte is left unread, so a broken double-byte character can't
    // swallow the end of its line.
    if (trail != '\r' && trail != '\n' && trail != 0) {
      bytes[1] = static_cast<char>(trail);
      count = 2;
    }
  }
  position_ += count;
  wchar_t converted[2] = {};
  const int written = MultiByteToWideChar(CP_ACP, 0, bytes, count, converted, 2);
  units[0] = written > 0 ? converted[0] : kReplacementChar;
  return 1;
}

// The check may bring in more text, so a CR LF split across two blocks still counts as one line
// end.
void cStringBuffer::SkipLineFeed() {
  switch (encoding_) {
    case TextEncoding::Utf16LE:
      if (EnsureAvailable(2) && data_[position_] == '\n' && data_[position_ + 1] == 0) position_ += 2;
      break;
    case TextEncoding::Utf16BE:
      if (EnsureAvailable(2) && data_[position_] == 0 && data_[position_ + 1] == '\n') position_ += 2;
      break;
    default:
      if (EnsureAvailable(1) && data_[position_] == '\n') ++position_;
      break;
  }
}

bool cStringBuffer::ReadLine(wchar_t* line, int capacity, int* length) {
  if (length) *length = 0;
  if (line && capacity > 0) line[0] = L'\0';
  wchar_t units[2];
  int count = DecodeNext(units);
  // Only the end of the text before any character gives false; an empty line returns true with
  // length 0.
  if (count == 0) return false;
  int stored = 0;
  bool cut = false;  // once a character did not fit, the rest of the line is skipped
  const int room = line && capacity > 0 ? capacity - 1 : 0;
  for (; count > 0; count = DecodeNext(units)) {
    if (units[0] == L'\n') break;
    if (units[0] == L'\r') {
      SkipLineFeed();
      break;
    }
    // Both units of a surrogate pair are stored or neither is. With no line buffer room is 0, so
    // the line is skipped without storing.
    if (!cut && stored + count <= room) {
      for (int i = 0; i < count; ++i) line[stored++] = units[i];
    } else {
      cut = true;
    }
  }
  if (line && capacity > 0) line[stored] = L'\0';
  if (length) *length = stored;
  return true;
}

bool cStringBuffer::FindLine(const wchar_t* prefix, wchar_t* rest, int capacity) {
  if (!prefix) prefix = L"";
  const size_t prefixLength = wcslen(prefix);
  Rewind();
  wchar_t line[kMaxLineChars];
  int length = 0;
  while (ReadLine(line, kMaxLineChars, &length)) {
    if (static_cast<size_t>(length) < prefixLength || wcsncmp(line, prefix, prefixLength) != 0) continue;
    if (rest && capacity > 0) {
      const int restLength = length - static_cast<int>(prefixLength);
      // With prefix "Name=" and the line "Name=Setup", a capacity of 4 keeps "Set" and the
      // terminator.
      const int keep = restLength < capacity - 1 ? restLength : capacity - 1;
      wmemcpy(rest, line + prefixLength, keep);
      rest[keep] = L'\0';
    }
    // Reading can go on from here with the line after the match.
    return true;
  }
  return false;
}
