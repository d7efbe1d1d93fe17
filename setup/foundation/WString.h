#pragma once
// Owned, NUL-terminated UTF-16 text on the process heap.
#include <windows.h>

class WString {
 public:
  WString() = default;
  explicit WString(const wchar_t* text, int length = -1) { Append(text, length); }
  WString(const WString& other) { Append(other.text_, other.length_); }
  WString(WString&& other) noexcept : text_(other.text_), length_(other.length_) {
    other.text_ = nullptr;
    other.length_ = 0;
  }
  WString& operator=(const WString& other);
  WString& operator=(WString&& other) noexcept;
  ~WString();

  // Never null: an empty string reads as "".
  const wchar_t* c_str() const { return text_ ? text_ : L""; }
  int Length() const { return length_; }
  bool Empty() const { return length_ == 0; }

  // Appends length characters (-1: up to the NUL). False when memory runs out; the text is kept.
  bool Append(const wchar_t* text, int length = -1);
  bool Assign(const wchar_t* text, int length = -1);
  // Cuts the text to a shorter length; the buffer is kept.
  void Truncate(int length);
  void Clear() { Truncate(0); }

 private:
  wchar_t* text_ = nullptr;
  int length_ = 0;
};
