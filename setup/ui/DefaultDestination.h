#pragma once
// The folder the product installs to when the user names none.
#include "../app/SetupApp.h"

// "<ProgramFilesDir>\<maker>\<product>\" (with "C:" when the value cannot be read) into folder (kPathChars).
void FormDefaultDestination(const CSetupApp& app, wchar_t* folder);
