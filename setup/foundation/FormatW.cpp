/*
 * Formats wide text with its own printf engine; only the digits of floating-point values come from
 * the C runtime. FormatToBuffer walks the format, gathers flags, width, precision and size of a
 * conversion in a Directive, fetches the matching argument and passes both to one of the Put
 * helpers. These write through a Sink, which enforces the buffer's limit in one place. The other
 * entry points wrap that engine; FormatV and FormatW go through a heap buffer into a WString.
 */
#include "FormatW.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

const wchar_t kNullText[] = L"<NULL>";

namespace {

// Bounded output: counts everything, stores what fits.
class Sink {
 public:
  Sink(wchar_t* buffer, int capacity) : buffer_(buffer), capacity_(capacity) {}
  // One place stays reserved for the terminator: with capacity 10, nine characters are stored and
  // later ones are dropped. written_ grows only when a character is stored, so the count from
  // Finish cannot show that text was cut.
  void Put(wchar_t ch) {
    if (written_ + 1 < capacity_) buffer_[written_++] = ch;
  }
  void Repeat(wchar_t ch, int count) {
    for (int i = 0; i < count; ++i) Put(ch);
  }
  int Finish() {
    if (capacity_ > 0) buffer_[written_] = L'\0';
    return written_;
  }

 private:
  wchar_t* buffer_;
  int capacity_;
  int written_ = 0;
};

struct Directive {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  int width = 0;
  int precision = -1;
  enum Size { kDefault, kShort, kLong, kLongLong, kLongDouble, kWide } size = kDefault;
};

void PadAndPut(Sink& out, const Directive& directive, const wchar_t* text, int length) {
  const int pad = directive.width > length ? directive.width - length : 0;
  if (!directive.left) out.Repeat(L' ', pad);
  for (int i = 0; i < length; ++i) out.Put(text[i]);
  if (directive.left) out.Repeat(L' ', pad);
}

void PutWideText(Sink& out, const Directive& directive, const wchar_t* text) {
  if (!text) text = L"(null)";
  int length = 0;
  while (text[length] && (directive.precision < 0 || length < directive.precision)) ++length;
  PadAndPut(out, directive, text, length);
}

void PutNarrowText(Sink& out, const Directive& directive, const char* text) {
  if (!text) text = "(null)";
  int length = 0;
  while (text[length] && (directive.precision < 0 || length < directive.precision)) ++length;
  const int pad = directive.width > length ? directive.width - length : 0;
  if (!directive.left) out.Repeat(L' ', pad);
  // The bytes are widened one to one, without a code page. The cast to unsigned char keeps a byte
  // such as 0xE9 from being sign-extended: it becomes 0x00E9, not 0xFFE9.
  for (int i = 0; i < length; ++i) out.Put(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
  if (directive.left) out.Repeat(L' ', pad);
}

// Builds the digits from the lowest up and writes them out backwards. Sign and base prefix are
// kept apart so that zero padding goes between them and the digits: -42 with %05d has the prefix
// "-" and two digits, so two zeros are added and "-0042" results.
void PutInteger(Sink& out, const Directive& directive, uint64_t magnitude, bool negative, int base, bool upper) {
  wchar_t digits[72];
  int count = 0;
  const wchar_t* symbols = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
  for (uint64_t v = magnitude; v != 0; v /= base) digits[count++] = symbols[v % base];
  // Precision is the minimum number of digits; precision 0 prints nothing for 0.
  const int minDigits = directive.precision >= 0 ? (directive.precision > 64 ? 64 : directive.precision) : 1;
  while (count < minDigits) digits[count++] = L'0';

  wchar_t prefix[3] = {};
  int prefixLength = 0;
  if (negative) prefix[prefixLength++] = L'-';
  else if (directive.plus && base == 10) prefix[prefixLength++] = L'+';
  else if (directive.space && base == 10) prefix[prefixLength++] = L' ';
  // The test for a nonzero value also ensures that count is at least 1 before digits[count - 1] is
  // read. Octal 8 gives "10" and becomes "010"; if precision has already put a zero in front, none
  // is added.
  if (directive.alternate && magnitude != 0) {
    if (base == 16) {
      prefix[prefixLength++] = L'0';
      prefix[prefixLength++] = upper ? L'X' : L'x';
    } else if (base == 8 && digits[count - 1] != L'0') {
      digits[count++] = L'0';
    }
  }
  const int length = prefixLength + count;
  const int pad = directive.width > length ? directive.width - length : 0;
  // A given precision switches zero padding off, as in C: %08.3d of 5 gives five spaces and "005".
  const bool zeroPad = directive.zero && !directive.left && directive.precision < 0;
  if (!directive.left && !zeroPad) out.Repeat(L' ', pad);
  for (int i = 0; i < prefixLength; ++i) out.Put(prefix[i]);
  if (zeroPad) out.Repeat(L'0', pad);
  while (count > 0) out.Put(digits[--count]);
  if (directive.left) out.Repeat(L' ', pad);
}

// Rebuilds the conversion as a narrow format with * for width and precision, so the capped values
// go in as arguments. The caps keep the longest %f result within text: 309 digits before the
// point, a sign, the point and 80 decimals make 391 characters.
void PutFloat(Sink& out, const Directive& directive, double value, char conversion) {
  // Digits of a double come from the C runtime; width, flags and bounds stay ours.
  char format[16];
  int f = 0;
  format[f++] = '%';
  if (directive.left) format[f++] = '-';
  if (directive.plus) format[f++] = '+';
  if (directive.space) format[f++] = ' ';
  if (directive.alternate) format[f++] = '#';
  if (directive.zero) format[f++] = '0';
  format[f++] = '*';
  format[f++] = '.';
  format[f++] = '*';
  format[f++] = conversion;
  format[f] = '\0';
  char text[512];
  const int width = directive.width > 400 ? 400 : directive.width;
  const int precision = directive.precision < 0 ? 6 : (directive.precision > 80 ? 80 : directive.precision);
  int length = snprintf(text, sizeof text, format, width, precision, value);
  if (length < 0) length = 0;
  if (length >= static_cast<int>(sizeof text)) length = sizeof text - 1;
  for (int i = 0; i < length; ++i) out.Put(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
}

int ReadNumber(const wchar_t*& p) {
  int value = 0;
  while (*p >= L'0' && *p <= L'9') {
    // Digits beyond the limit are still consumed, so parsing goes on behind the number, but the
    // value stops growing at six digits and cannot overflow an int.
    if (value < 100000) value = value * 10 + (*p - L'0');
    ++p;
  }
  return value;
}

}  // namespace

int FormatToBuffer(wchar_t* buffer, int capacity, const wchar_t* format, va_list args) {
  Sink out(buffer, capacity);
  if (!format) return out.Finish();
  for (const wchar_t* p = format; *p; ++p) {
    if (*p != L'%') {
      out.Put(*p);
      continue;
    }
    ++p;
    if (*p == L'%') {
      out.Put(L'%');
      continue;
    }
    Directive directive;
    for (;; ++p) {
      if (*p == L'-') directive.left = true;
      else if (*p == L'+') directive.plus = true;
      else if (*p == L' ') directive.space = true;
      else if (*p == L'#') directive.alternate = true;
      else if (*p == L'0') directive.zero = true;
      else break;
    }
    if (*p == L'*') {
      directive.width = va_arg(args, int);
      // As in C, a negative width argument means left alignment: -8 sets the flag and width 8.
      // INT32_MIN has no positive counterpart in an int and becomes 0.
      if (directive.width < 0) {
        directive.left = true;
        directive.width = directive.width == INT32_MIN ? 0 : -directive.width;
      }
      ++p;
    } else {
      directive.width = ReadNumber(p);
    }
    if (directive.width > 4096) directive.width = 4096;
    if (*p == L'.') {
      ++p;
      if (*p == L'*') {
        directive.precision = va_arg(args, int);
        if (directive.precision < 0) directive.precision = -1;
        ++p;
      } else {
        directive.precision = ReadNumber(p);
      }
    }
    if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
      directive.size = Directive::kLongLong;
      p += 3;
    } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
      directive.size = Directive::kDefault;
      p += 3;
    } else if (*p == L'I') {
      ++p;  // pointer-sized: 32 bits here
    } else if (p[0] == L'l' && p[1] == L'l') {
      directive.size = Directive::kLongLong;
      p += 2;
    } else if (*p == L'l') {
      directive.size = Directive::kLong;
      ++p;
    } else if (*p == L'h') {
      directive.size = Directive::kShort;
      ++p;
    } else if (*p == L'L') {
      directive.size = Directive::kLongDouble;
      ++p;
    } else if (*p == L'w') {
      directive.size = Directive::kWide;
      ++p;
    }
    const wchar_t conversion = *p;
    // A format that ends inside a conversion stops here. The break leaves the loop, whose ++p
    // would otherwise step past the terminator.
    if (!conversion) break;
    switch (conversion) {
      case L'c':
      case L'C': {
        const int code = va_arg(args, int);
        // Lower-case c is wide unless h is given; capital C is narrow unless l or w is given. The
        // s and S conversions follow the same rule.
        const bool narrow = conversion == L'C' ? (directive.size != Directive::kLong && directive.size != Directive::kWide)
                                               : directive.size == Directive::kShort;
        const wchar_t ch = narrow ? static_cast<wchar_t>(static_cast<unsigned char>(code))
                                  : static_cast<wchar_t>(code);
        PadAndPut(out, directive, &ch, 1);
        break;
      }
      case L's':
      case L'S': {
        const bool narrow = conversion == L'S' ? (directive.size != Directive::kLong && directive.size != Directive::kWide)
                                               : directive.size == Directive::kShort;
        if (narrow) PutNarrowText(out, directive, va_arg(args, const char*));
        else PutWideText(out, directive, va_arg(args, const wchar_t*));
        break;
      }
      case L'd':
      case L'i': {
        int64_t value;
        // The argument must be taken with the type the caller passed, or later conversions read
        // wrong values. A short arrives promoted to int and is cut back: 70000 with %hd gives
        // 4464.
        if (directive.size == Directive::kLongLong) value = va_arg(args, long long);
        else if (directive.size == Directive::kShort) value = static_cast<short>(va_arg(args, int));
        else value = va_arg(args, int);
        // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose
        // magnitude does not fit a signed one.
        const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        PutInteger(out, directive, magnitude, value < 0, 10, false);
        break;
      }
      case L'o':
      case L'u':
      case L'x':
      case L'X': {
        uint64_t value;
        if (directive.size == Directive::kLongLong) value = va_arg(args, unsigned long long);
        else if (directive.size == Directive::kShort) value = static_cast<unsigned short>(va_arg(args, unsigned));
        else value = va_arg(args, unsigned);
        const int base = conversion == L'o' ? 8 : conversion == L'u' ? 10 : 16;
        PutInteger(out, directive, value, false, base, conversion == L'X');
        break;
      }
      case L'p': {
        Directive pointerDirective = directive;
        // Two hex digits per byte give pointers a fixed length: in a 32-bit build 0x1A2B prints as
        // 00001A2B.
        pointerDirective.precision = 2 * static_cast<int>(sizeof(void*));
        pointerDirective.alternate = false;
        PutInteger(out, pointerDirective, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 16, true);
        break;
      }
      case L'e':
      case L'E':
      case L'f':
      case L'g':
      case L'G': {
        const double value = directive.size == Directive::kLongDouble ? static_cast<double>(va_arg(args, long double))
                                                            : va_arg(args, double);
        PutFloat(out, directive, value, static_cast<char>(conversion));
        break;
      }
      // The argument is taken so that the conversions after it still get their own.
      case L'n':
        (void)va_arg(args, void*);
        break;
      default:
        out.Put(conversion);  // an unknown conversion prints its letter, as the C runtime does
        break;
    }
  }
  return out.Finish();
}

int FormatToBufferF(wchar_t* buffer, int capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatToBuffer(buffer, capacity, format, args);
  va_end(args);
  return n;
}

bool FormatFits(wchar_t* buffer, int capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatToBuffer(buffer, capacity, format, args);
  va_end(args);
  // With capacity 10, eight characters count as fitting and nine as cut.
  return n < capacity - 1;
}

// Assign runs only after formatting, so an argument may point at target's current text. The result
// belongs to target or is the constant, so the caller frees nothing.
const wchar_t* FormatV(WString& target, const wchar_t* format, va_list args) {
  auto* scratch = static_cast<wchar_t*>(GlobalAlloc(GMEM_FIXED, kFormatScratchChars * sizeof(wchar_t)));
  if (!scratch) return kNullText;
  const int length = FormatToBuffer(scratch, kFormatScratchChars, format, args);
  const bool stored = target.Assign(scratch, length);
  GlobalFree(scratch);
  return stored ? target.c_str() : kNullText;
}

const wchar_t* FormatW(WString& target, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const wchar_t* result = FormatV(target, format, args);
  va_end(args);
  return result;
}
