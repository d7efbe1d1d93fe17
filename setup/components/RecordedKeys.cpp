#include "RecordedKeys.h"

#include "../engine/RegistryOps.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../foundation/WString.h"

namespace {

// The shortest leading part of the path that names no key yet; empty when the whole key exists.
WString FirstMissingKey(HKEY root, DWORD view, const wchar_t* keyPath) {
  const int length = lstrlenW(keyPath);
  for (int end = 1; end <= length; ++end) {
    if (end < length && keyPath[end] != L'\\') continue;
    WString prefix(keyPath, end);
    if (!KeyExistsInView(root, view, prefix.c_str())) return prefix;
  }
  return WString();
}

}  // namespace

bool KeyExistsInView(HKEY root, DWORD view, const wchar_t* keyPath) {
  UniqueRegKey key;
  return Sys::RegOpenKeyExW(root, keyPath, 0, SystemViewAccess(view) | KEY_QUERY_VALUE, key.Receive()) ==
         ERROR_SUCCESS;
}

bool CreateRecordedKey(HKEY root, DWORD view, const wchar_t* keyPath) {
  const WString firstMissing = FirstMissingKey(root, view, keyPath);
  if (!Setup::CreateKey(root, view, keyPath, false)) return false;
  if (!firstMissing.Empty()) LogRegistryKey(root, view, firstMissing.c_str());
  return true;
}

bool SetDefaultRecordingNewKeys(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* text) {
  const WString firstMissing = FirstMissingKey(root, view, keyPath);
  if (!Setup::SetValue(root, view, keyPath, L"", text, false, false)) return false;
  if (!firstMissing.Empty()) LogRegistryKey(root, view, firstMissing.c_str());
  return true;
}
