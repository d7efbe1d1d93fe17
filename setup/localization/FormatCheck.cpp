/*
 * Compares the placeholders of a source text with those of its translation. Collect reduces each
 * text to the characters that follow its percent signs, and TranslationFormatsMatch compares the
 * two lists: by highest number when the translation starts with a positional one such as %1,
 * otherwise in order.
 */
#include "FormatCheck.h"

namespace {

constexpr int kMaxSpecifiers = 64;

struct Specifiers {
  wchar_t kinds[kMaxSpecifiers];
  int count = 0;
  bool overflow = false;
};

template <typename Char>
Specifiers Collect(const Char* text) {
  Specifiers found;
  for (const Char* p = text; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    if (!p[1]) break;
    if (found.count == kMaxSpecifiers) {
      // A 65th specifier makes the match fail, rather than letting two shortened lists compare as
      // equal.
      found.overflow = true;
      break;
    }
    found.kinds[found.count++] = static_cast<wchar_t>(static_cast<unsigned>(p[1]) & 0xFFFF);
    ++p;
  }
  return found;
}

bool IsPositional(wchar_t kind) { return kind >= L'1' && kind <= L'9'; }

int PositionalCount(const Specifiers& specifiers) {
  int count = 0;
  for (int i = 0; i < specifiers.count; ++i)
    if (IsPositional(specifiers.kinds[i])) ++count;
  return count;
}

// The highest number of a set of positional specifiers that runs from %1 without a gap; 0 for none or a gap.
int ContiguousHighest(const Specifiers& specifiers) {
  bool used[10] = {};
  int highest = 0;
  for (int i = 0; i < specifiers.count; ++i) {
    if (!IsPositional(specifiers.kinds[i])) continue;
    const int number = specifiers.kinds[i] - L'0';
    used[number] = true;
    if (number > highest) highest = number;
  }
  for (int n = 1; n <= highest; ++n)
    if (!used[n]) return 0;
  return highest;
}

}  // namespace

bool TranslationFormatsMatch(const char* source, const wchar_t* translation) {
  if (!source || !translation) return false;
  const int sourceLength = lstrlenA(source);
  if (sourceLength > 0 && source[sourceLength - 1] == '%') return true;
  const Specifiers wanted = Collect(source);
  const Specifiers given = Collect(translation);
  if (wanted.overflow || given.overflow) return false;
  // Handled first because kinds is not initialised: kinds[0] may be read only when count is above
  // 0.
  if (given.count == 0) return wanted.count == 0;
  if (IsPositional(given.kinds[0])) {
    // Order may change but the range may not: "%2 of %1" fits "%1 of %2" since both reach 2, while
    // "%1 %3" has a gap, yields 0 and is refused.
    const int highest = ContiguousHighest(given);
    return highest > 0 && highest == ContiguousHighest(wanted);
  }
  for (int i = 0;; ++i) {
    if (i == given.count) return i == wanted.count;
    if (i == wanted.count) return false;
    if (given.kinds[i] != wanted.kinds[i])
      return IsPositional(wanted.kinds[i]) && PositionalCount(wanted) == PositionalCount(given);
  }
}
