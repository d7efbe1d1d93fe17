#pragma once
// A line reader over a block of text in memory. The encoding comes from the byte-order mark
// (FF FE UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8); without one the text is ANSI when its first two
// bytes are both non-zero, else UTF-16LE. Lines end at CR, LF or CR LF. The reader never reads
// outside the block it was given; when it reaches the block's end it asks for more text.
#include <windows.h>

#include <cstddef>

class cStringBuffer {
 public:
  enum class TextEncoding { Ansi, Utf16LE, Utf16BE, Utf8 };
  // Longest line FindLine looks at; longer lines are compared by their beginning.
  static constexpr int kMaxLineChars = 4096;

  cStringBuffer() = default;
  cStringBuffer(const cStringBuffer&) = delete;
  cStringBuffer& operator=(const cStringBuffer&) = delete;

  // Reads the size bytes at data, detecting the encoding; reading starts after the byte-order mark.
  void SetText(const BYTE* data, size_t size);
  // Reads the size bytes at data in the given encoding, from byte position on (no mark is looked for).
  void SetTextAs(const BYTE* data, size_t size, TextEncoding encoding, size_t position);
  void ClearText();
  // Back to the beginning of the text (after the byte-order mark).
  void Rewind() { position_ = textStart_; }

  // Reads the next line into line (capacity characters with the terminator). A longer line is cut;
  // the rest of it is skipped. length receives the characters stored. False when no text is left.
  bool ReadLine(wchar_t* line, int capacity, int* length = nullptr);

  // Finds the first line that begins with prefix (exact, case-sensitive) and copies the rest of it into
  // rest (capacity characters with the terminator; longer rests are cut). Searches from the beginning.
  virtual bool FindLine(const wchar_t* prefix, wchar_t* rest, int capacity);

  TextEncoding Encoding() const { return encoding_; }

 protected:
  // Makes more text available when the reader reaches the end of its block. The block stays as it
  // is here; derived readers may replace it, keeping the unread text at Position(). True unless an
  // error occurred.
  virtual bool MoreText();

  // Reading position in bytes from the start of the block.
  size_t Position() const { return position_; }
  void SetPosition(size_t position) { position_ = position <= size_ ? position : size_; }

 private:
  // True when at least bytes are left to read, asking for more text when needed.
  bool EnsureAvailable(size_t bytes);
  // Decodes the next character into one or two UTF-16 units; 0 at the end of the text.
  int DecodeNext(wchar_t units[2]);
  // A character of more than one byte, or a byte above 0x7F, starting with `lead` at the current position.
  int DecodeUtf8(BYTE lead, wchar_t units[2]);
  int DecodeAnsi(BYTE lead, wchar_t units[2]);
  // The line feed that may follow a carriage return is consumed when present.
  void SkipLineFeed();

  const BYTE* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  size_t textStart_ = 0;
  TextEncoding encoding_ = TextEncoding::Ansi;
};
