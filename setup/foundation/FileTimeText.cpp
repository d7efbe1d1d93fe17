/*
 * Converts a UTC file time to local time, has Windows format date and time with the user's
 * regional settings, and joins them in the caller's buffer.
 */
#include "FileTimeText.h"

#include "FormatW.h"
#include "TextLayer.h"

bool FormatFileTimeText(const FILETIME& utcTime, wchar_t* out, int capacity) {
  if (!out || capacity <= 0) return false;
  // Cleared first, so that a failed conversion leaves an empty text.
  out[0] = L'\0';
  FILETIME local;
  SYSTEMTIME time;
  if (!FileTimeToLocalFileTime(&utcTime, &local) || !FileTimeToSystemTime(&local, &time)) return false;
  wchar_t date[80] = {};
  wchar_t clock[80] = {};
  if (!Sys::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 80)) return false;
  if (!Sys::GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, 80)) return false;
  FormatToBufferF(out, capacity, L"%s %s", date, clock);
  return true;
}
