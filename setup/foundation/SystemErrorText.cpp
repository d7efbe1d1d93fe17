/*
 * Fetches the system's message for an error code, trims its end and falls back to the bare number.
 */
#include "SystemErrorText.h"

#include "FormatW.h"
#include "TextLayer.h"

void SystemErrorText(DWORD error, wchar_t* out, int capacity) {
  if (!out || capacity <= 0) return;
  out[0] = L'\0';
  // No arguments are passed, so placeholders such as %1 must stay as text.
  constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = 0;
  if (!Sys::IsNarrowPlatform()) {
    length = FormatMessageW(kFlags, nullptr, error, 0, out, static_cast<DWORD>(capacity), nullptr);
  } else {
    // 95/98/Me have only the narrow call.
    char narrow[512];
    const DWORD narrowLength = FormatMessageA(kFlags, nullptr, error, 0, narrow, sizeof narrow, nullptr);
    if (narrowLength) {
      // The narrow length excludes the terminator, so one place is held back for it.
      length = static_cast<DWORD>(MultiByteToWideChar(CP_ACP, 0, narrow, static_cast<int>(narrowLength), out,
                                                      capacity - 1));
      out[length] = L'\0';
    }
  }
  while (length > 0 && (out[length - 1] == L'\r' || out[length - 1] == L'\n' || out[length - 1] == L' ')) {
    out[--length] = L'\0';
  }
  // Also reached when the call failed or the text did not fit: code 5 then reads "Error 5".
  if (length == 0) FormatToBufferF(out, capacity, L"Error %u", static_cast<unsigned>(error));
}
