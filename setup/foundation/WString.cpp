/*
 * Keeps UTF-16 text in one GlobalAlloc block owned by a single object. Append does the allocating:
 * it fills a larger block, then swaps it in. Assign and copy assignment build a temporary and move
 * its block over, so the old block is freed exactly once.
 */
#include "WString.h"

WString& WString::operator=(const WString& other) {
  if (this != &other) {
    WString copy(other);
    *this = static_cast<WString&&>(copy);
  }
  return *this;
}

WString& WString::operator=(WString&& other) noexcept {
  if (this != &other) {
    if (text_) GlobalFree(text_);
    text_ = other.text_;
    length_ = other.length_;
    other.text_ = nullptr;
    other.length_ = 0;
  }
  return *this;
}

WString::~WString() {
  if (text_) GlobalFree(text_);
}

bool WString::Append(const wchar_t* text, int length) {
  if (!text) return true;
  if (length < 0) length = lstrlenW(text);
  if (length == 0 && text_) return true;
  // The extra character is the NUL, already written by the zero fill: "ab" plus "cde" takes 2 + 3
  // + 1 = 6 characters.
  const SIZE_T chars = static_cast<SIZE_T>(length_) + length + 1;
  auto* buffer = static_cast<wchar_t*>(GlobalAlloc(GPTR, chars * sizeof(wchar_t)));  // zero-filled
  if (!buffer) return false;
  if (length_) CopyMemory(buffer, text_, length_ * sizeof(wchar_t));
  // The source may lie inside our own buffer: copy before freeing it.
  CopyMemory(buffer + length_, text, length * sizeof(wchar_t));
  if (text_) GlobalFree(text_);
  text_ = buffer;
  length_ += length;
  return true;
}

bool WString::Assign(const wchar_t* text, int length) {
  WString fresh;
  if (!fresh.Append(text, length)) return false;
  *this = static_cast<WString&&>(fresh);
  return true;
}

void WString::Truncate(int length) {
  // Without a buffer length_ is 0, so this returns before a null text_ is written to.
  if (length < 0 || length >= length_) return;
  text_[length] = L'\0';
  length_ = length;
}
