#include "MinifilterInstance.h"

#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"

namespace {

constexpr int kKeyChars = MAX_PATH;

// The filter manager's texts are stored without their terminating NUL. The system adds the NUL to a text whose
// given length stops just before it, so the text is passed from a copy that has no NUL there.
LONG SetTextWithoutTerminator(HKEY key, const wchar_t* name, const wchar_t* text) {
  wchar_t unterminated[kKeyChars + 1];
  const int length = lstrlenW(text);
  if (length >= kKeyChars) return ERROR_INVALID_PARAMETER;
  CopyMemory(unterminated, text, length * sizeof(wchar_t));
  unterminated[length] = L'#';
  return Sys::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated),
                             static_cast<DWORD>(length * sizeof(wchar_t)));
}

}  // namespace

bool WriteMinifilterInstance(const wchar_t* name, const wchar_t* altitude, DWORD flags) {
  wchar_t path[kKeyChars];
  if (!FormatFits(path, kKeyChars, L"System\\CurrentControlSet\\services\\%s\\Instances", name))
    return false;
  UniqueRegKey instances;
  DWORD disposition = 0;
  if (Sys::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, instances.Receive(),
                           &disposition) != ERROR_SUCCESS ||
      SetTextWithoutTerminator(instances.Get(), L"DefaultInstance", name) != ERROR_SUCCESS) {
    return false;
  }
  UniqueRegKey instance;
  if (Sys::RegCreateKeyExW(instances.Get(), name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, instance.Receive(),
                           &disposition) != ERROR_SUCCESS) {
    return false;
  }
  instances.Reset();
  SetTextWithoutTerminator(instance.Get(), L"Altitude", altitude);
  Sys::RegSetValueExW(instance.Get(), L"Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof flags);
  return true;
}
