/*
 * Picks the form of a counted text from the language identifier, with a rule of its own for
 * Russian and one shared by the others.
 */
#include "PluralForm.h"

#include "Localization.h"

namespace {
constexpr unsigned kRussian = 1049;
}

int PluralFormFor(unsigned localeNumber, int count, bool flag) {
  if (localeNumber == kRussian) {
    // Counts from 20 on go by their last digit: 21 gives form 0, 22 form 1 and 25 form 2, while 11
    // stays 11 and gives form 2.
    const int m = count >= 20 ? count % 10 : count;
    if (m >= 5 || (m == 0 && !flag)) return 2;
    return (m == 1 && !flag) ? 0 : 1;
  }
  // Without the flag 0 gives 1 and 1 gives 0; the flag swaps these two, and larger counts give 1
  // either way.
  return (count > 1 || (count == 1 && flag) || (count == 0 && !flag)) ? 1 : 0;
}

int PluralForm(int count, bool flag) { return PluralFormFor(ActiveLocaleNumber(), count, flag); }
