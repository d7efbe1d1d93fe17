#pragma once
// The folder the product installs to when the user names none.
#include "../localization/LocalizedRun.h"

// "<ProgramFilesDir>\<maker>\<product>\" (with "C:" when the value cannot be read) into folder (kPathChars).
void FormDefaultDestination(const LocalizedRun& run, wchar_t* folder);
