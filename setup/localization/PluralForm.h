#pragma once
// Which form of a counted message text to use in the active language.

// 0 singular, 1 plural (and, for Russian, 2 the genitive plural). `flag` marks texts where one and none read
// as plural and singular the other way round.
int PluralForm(int count, bool flag);
// The same rule for a given language identifier (0 for none).
int PluralFormFor(unsigned localeNumber, int count, bool flag);
