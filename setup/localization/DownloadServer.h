#pragma once
// Where further languages are downloaded from. The host is the value "LanguageServer" (REG_SZ, "host" or
// "host:port") of HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Tarvel\Setup, where administrators set it (a mirror
// inside their network, say), else download.tarvel.com on port 80.
#include <windows.h>

extern const wchar_t kDefaultLanguageServer[];  // "download.tarvel.com"

constexpr int kServerHostChars = 256;

// Fills the host and port; false when the configured value is not a host name or address with a valid port.
bool LanguageServer(wchar_t (&host)[kServerHostChars], WORD* port);
// Reads "host" or "host:port" (port 1 to 65535); host names hold letters, digits, dots and dashes.
bool ParseServerAddress(const wchar_t* text, wchar_t (&host)[kServerHostChars], WORD* port);
