#pragma once
// A file time as the user reads it: local short date and time without seconds ("%s %s").
#include <windows.h>

// Writes the text into out (capacity characters with terminator). False when the time cannot be converted.
bool FormatFileTimeText(const FILETIME& utcTime, wchar_t* out, int capacity);
