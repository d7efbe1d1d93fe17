#pragma once
// Environment variables in texts read from the registry.
#include <windows.h>

// Replaces the first %NAME% of text (a buffer of 260 characters) with the variable's value. False, with the
// text unchanged, when there is no "%", no closing "%", the variable is not set, or the result does not fit.
bool ExpandFirstVariable(wchar_t* text);
