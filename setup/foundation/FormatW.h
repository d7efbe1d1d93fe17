#pragma once
// The program's own printf-style formatting into wide text.
#include <cstdarg>

#include "WString.h"

constexpr int kFormatScratchChars = 4096;
extern const wchar_t kNullText[];  // "<NULL>"

// Formats into a 4096-character scratch buffer, then replaces target's text with the result
// (cut to the buffer). Returns the target's text, or "<NULL>" with target untouched when the
// scratch buffer cannot be had.
const wchar_t* FormatW(WString& target, const wchar_t* format, ...);
const wchar_t* FormatV(WString& target, const wchar_t* format, va_list args);

// The engine itself: writes at most capacity - 1 characters and a NUL into buffer.
// Returns the number of characters written. Conversions: c C d i o u x X e E f g G n p s S,
// with %s wide and %S narrow text, sizes h l ll L w I I32 I64. %n consumes its pointer and
// stores nothing: format texts can come from translation files.
int FormatToBuffer(wchar_t* buffer, int capacity, const wchar_t* format, va_list args);
int FormatToBufferF(wchar_t* buffer, int capacity, const wchar_t* format, ...);
// Formats into buffer like FormatToBufferF; true when the whole text fitted. A text that fills the buffer
// to its last character counts as cut, since it cannot be told from one that was.
bool FormatFits(wchar_t* buffer, int capacity, const wchar_t* format, ...);
