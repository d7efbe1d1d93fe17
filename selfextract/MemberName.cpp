#include "MemberName.h"

#include "SingleFileFormat.h"

namespace {

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool IsRefusedCharacter(wchar_t c) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (c) {
    case L'<': case L'>': case L':': case L'"': case L'/': case L'|': case L'?': case L'*':
      return true;
    default:
      return false;
  }
}

// "CON", "con.txt", "COM1.log", "CONIN$": the system opens a device under these names in any folder.
bool IsDeviceName(const wchar_t* part, DWORD length) {
  DWORD stem = 0;
  while (stem < length && part[stem] != L'.') ++stem;
  // The system also drops blanks before the extension: "CON .txt" is the console.
  while (stem > 0 && part[stem - 1] == L' ') --stem;
  wchar_t upper[8];
  if (stem == 0 || stem > 7) return false;
  for (DWORD i = 0; i < stem; ++i) upper[i] = Upper(part[i]);
  upper[stem] = L'\0';
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
  for (const wchar_t* device : kDevices)
    if (lstrcmpW(upper, device) == 0) return true;
  return stem == 4 && (upper[0] == L'C' || upper[0] == L'L') &&
         ((upper[0] == L'C' && upper[1] == L'O' && upper[2] == L'M') ||
          (upper[0] == L'L' && upper[1] == L'P' && upper[2] == L'T')) &&
         upper[3] >= L'0' && upper[3] <= L'9';
}

bool IsSafePart(const wchar_t* part, DWORD length) {
  if (length == 0) return false;
  if (length == 1 && part[0] == L'.') return false;
  if (length == 2 && part[0] == L'.' && part[1] == L'.') return false;
  if (part[length - 1] == L'.' || part[length - 1] == L' ') return false;
  return !IsDeviceName(part, length);
}

}  // namespace

bool IsSafeMemberName(const wchar_t* name, DWORD length) {
  if (!name || length == 0 || length > kMaxNameChars) return false;
  DWORD parts = 0;
  DWORD start = 0;
  for (DWORD i = 0; i <= length; ++i) {
    if (i < length && name[i] != L'\\') {
      if (IsRefusedCharacter(name[i])) return false;
      continue;
    }
    if (++parts > kMaxNameComponents || !IsSafePart(name + start, i - start)) return false;
    start = i + 1;
  }
  return true;
}

bool SameMemberName(const wchar_t* a, DWORD aLength, const wchar_t* b, DWORD bLength) {
  if (aLength != bLength) return false;
  for (DWORD i = 0; i < aLength; ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}
