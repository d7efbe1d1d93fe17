#include "DownloadNames.h"

#include <cwchar>

namespace {

constexpr int kMaxNameChars = 200;

bool IsReservedDeviceName(const wchar_t* name) {
  // The part before the first dot decides: "CON.txt" is the console as much as "CON" is.
  wchar_t base[8] = {};
  int length = 0;
  while (name[length] && name[length] != L'.' && name[length] != L' ') {
    if (length == 6) return false;
    base[length] = name[length];
    ++length;
  }
  base[length] = L'\0';
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
  for (const wchar_t* device : kDevices)
    if (lstrcmpiW(base, device) == 0) return true;
  // Windows takes the superscript digits one to three as port numbers as well.
  const wchar_t digit = base[3];
  if (length == 4 && ((digit >= L'0' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3)) {
    base[3] = L'\0';
    if (lstrcmpiW(base, L"COM") == 0 || lstrcmpiW(base, L"LPT") == 0) return true;
  }
  return false;
}

}  // namespace

bool IsPlainDownloadName(const wchar_t* name) {
  if (!name || !*name) return false;
  const int length = lstrlenW(name);
  if (length > kMaxNameChars) return false;
  if (wcscmp(name, L".") == 0 || wcsstr(name, L"..")) return false;
  for (const wchar_t* p = name; *p; ++p) {
    if (*p < 0x20 || *p == 0x7F) return false;
    if (wcschr(L"\\/:*?\"<>|", *p)) return false;
  }
  // Windows drops trailing dots and blanks, which would make two names one.
  if (name[length - 1] == L'.' || name[length - 1] == L' ') return false;
  return !IsReservedDeviceName(name);
}

bool IsLanguageFileName(const wchar_t* name) {
  if (!IsPlainDownloadName(name)) return false;
  const int length = lstrlenW(name);
  return length > 4 && lstrcmpiW(name + length - 4, L".txt") == 0;
}
