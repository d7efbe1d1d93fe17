/*
 * Takes the uninstaller's arguments apart from both ends. A quoted -L file comes off the front and
 * one-letter switches come off the back, so what remains between them is the log path, bare or
 * quoted. The options are reset first and filled along the way, so a false result can still leave
 * switches set, and RunUninstallerSteps reads those to decide whether to show the usage box.
 */
#include "UninstallCommandLine.h"

#include <cwchar>
#include <cwctype>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

bool ParseUninstallCommandLine(const wchar_t* arguments, UninstallOptions* options) {
  *options = UninstallOptions{};
  if (!arguments) return false;
  const wchar_t* begin = arguments;
  while (IsBlank(*begin)) ++begin;
  // -L "<file>": the quotes are required, the log path that follows may hold blanks unquoted.
  if (begin[0] == L'-' && begin[1] == L'L' && IsBlank(begin[2])) {
    const wchar_t* open = begin + 2;
    while (IsBlank(*open)) ++open;
    if (*open != L'"') return false;
    const wchar_t* close = wcschr(open + 1, L'"');
    if (!close) return false;
    const size_t length = static_cast<size_t>(close - open - 1);
    if (length == 0 || length >= MAX_PATH) return false;
    wmemcpy(options->diagnosticLogPath, open + 1, length);
    options->diagnosticLogPath[length] = L'\0';
    begin = close + 1;
    while (IsBlank(*begin)) ++begin;
  }
  const wchar_t* end = begin + wcslen(begin);

  // Trailing switches, last first: " -S", " /z" and so on.
  for (;;) {
    while (end > begin && IsBlank(end[-1])) --end;
    if (end - begin < 2) break;
    const wchar_t letter = end[-1];
    const wchar_t dash = end[-2];
    // In "C:\my logs\a.log -S /z" the "/z" goes first, then "-S", and "og" ends the loop. A name
    // ending in "a-S" stays whole, since no blank precedes the dash.
    const bool standsAlone = end - begin == 2 || IsBlank(end[-3]);
    if (!standsAlone || (dash != L'-' && dash != L'/') || !iswalpha(letter)) break;
    switch (towupper(letter)) {
      case L'S': options->silent = true; break;
      case L'Z': options->zeroSuccess = true; break;
      case L'R': options->rollback = true; break;
      default: break;  // switches of later versions are ignored
    }
    end -= 2;
  }

  if (begin < end && *begin == L'"') {
    ++begin;
    const wchar_t* close = begin;
    while (close < end && *close != L'"') ++close;
    if (close == end) return false;
    // Nothing but blanks may follow the closing quote.
    for (const wchar_t* p = close + 1; p < end; ++p)
      if (!IsBlank(*p)) return false;
    end = close;
  }
  const size_t length = static_cast<size_t>(end - begin);
  // Switches alone, such as "-S", leave nothing here and fail.
  if (length == 0 || length >= MAX_PATH) return false;
  wmemcpy(options->logPath, begin, length);
  options->logPath[length] = L'\0';
  return true;
}
