/*
 * Determines the host and port that languages are downloaded from. LanguageServer prefers the text
 * in the policy key and falls back to the built-in address; either text passes through
 * ParseServerAddress, which checks each character while copying it. The host is written as the
 * scan proceeds, so its content counts only when the result is true.
 */
#include "DownloadServer.h"

#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"

const wchar_t kDefaultLanguageServer[] = L"download.tarvel.com";

namespace {
constexpr wchar_t kSettingKey[] = L"SOFTWARE\\Policies\\Tarvel\\Setup";
constexpr wchar_t kSettingValue[] = L"LanguageServer";
constexpr WORD kHttpPort = 80;

bool IsHostCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-';
}
}  // namespace

bool ParseServerAddress(const wchar_t* text, wchar_t (&host)[kServerHostChars], WORD* port) {
  if (!text || !port) return false;
  int length = 0;
  while (text[length] && text[length] != L':') {
    if (!IsHostCharacter(text[length]) || length == kServerHostChars - 1) return false;
    host[length] = text[length];
    ++length;
  }
  host[length] = L'\0';
  if (length == 0) return false;
  *port = kHttpPort;
  if (!text[length]) return true;
  const wchar_t* digits = text + length + 1;
  unsigned number = 0;
  int count = 0;
  for (; *digits; ++digits, ++count) {
    // Stopping at five digits keeps number at 99999 or below, so it cannot overflow before the
    // range check: ":8080" gives 8080, ":70000" is refused there.
    if (*digits < L'0' || *digits > L'9' || count == 5) return false;
    number = number * 10 + static_cast<unsigned>(*digits - L'0');
  }
  if (count == 0 || number == 0 || number > 65535) return false;
  *port = static_cast<WORD>(number);
  return true;
}

bool LanguageServer(wchar_t (&host)[kServerHostChars], WORD* port) {
  UniqueRegKey key;
  if (Sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingKey, 0, KEY_QUERY_VALUE, key.Receive()) == ERROR_SUCCESS) {
    wchar_t value[kServerHostChars + 8] = {};
    // The size leaves out the last element, so the zero-filled array stays terminated even when
    // the stored string has no NUL.
    DWORD type = 0, size = sizeof value - sizeof(wchar_t);
    if (Sys::RegQueryValueExW(key.Get(), kSettingValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && value[0])
      return ParseServerAddress(value, host, port);
  }
  return ParseServerAddress(kDefaultLanguageServer, host, port);
}
