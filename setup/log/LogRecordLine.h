#pragma once
// One record of the uninstall log and its text line: "%X %X %s\r\n" (kind, value, text).
#include <windows.h>

#include "UninstallLog.h"

// Characters of a formatted record line, CR LF and terminator included.
constexpr int kLogLineChars = 512;

struct LogRecord {
  DWORD kind = 0;
  DWORD value = 0;
  wchar_t text[kLogTextChars + 1] = {};
};

// Copies text into record text, cut at a line end (CR or LF) and to kLogTextChars; nullptr gives an empty text.
void CopyLogRecordText(wchar_t (&target)[kLogTextChars + 1], const wchar_t* text);

// Formats the line for a record into line (kLogLineChars); returns its length in characters.
int FormatLogRecordLine(DWORD kind, DWORD value, const wchar_t* text, wchar_t (&line)[kLogLineChars]);

// Splits a line (without its end) at the first run of blanks (kind) and the next run of blanks (value),
// both hexadecimal; the rest, blanks inside it included, is the text (cut to kLogTextChars). False when
// the line has fewer than three fields (a missing kind or value, or no blank after the value), or a number
// does not fit 32 bits.
bool ParseLogRecordLine(const wchar_t* line, int length, LogRecord* record);
