#include "RecordedKeys.h"

#include <vector>

#include "RegistryOps.h"
#include "../log/UninstallLog.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../foundation/WString.h"

namespace {

// The leading parts of the path that name no key yet, shortest first; empty when the whole key exists.
std::vector<WString> MissingKeys(HKEY root, DWORD view, const wchar_t* keyPath) {
  std::vector<WString> missing;
  const int length = lstrlenW(keyPath);
  for (int end = 1; end <= length; ++end) {
    if (end < length && keyPath[end] != L'\\') continue;
    WString prefix(keyPath, end);
    if (missing.empty() && KeyExistsInView(root, view, prefix.c_str())) continue;
    missing.push_back(prefix);
  }
  return missing;
}

// The keys made on the way are containers, removed only when empty, from the outermost in, so that the uninstaller
// meets the key itself first; the key itself is the product's and goes as a tree.
void RecordMadeKeys(HKEY root, DWORD view, const std::vector<WString>& made) {
  for (size_t i = 0; i + 1 < made.size(); ++i) LogRegistryContainer(root, view, made[i].c_str());
  if (!made.empty()) LogRegistryKey(root, view, made.back().c_str());
}

}  // namespace

bool KeyExistsInView(HKEY root, DWORD view, const wchar_t* keyPath) {
  UniqueRegKey key;
  return Sys::RegOpenKeyExW(root, keyPath, 0, SystemViewAccess(view) | KEY_QUERY_VALUE, key.Receive()) ==
         ERROR_SUCCESS;
}

bool CreateRecordedKey(HKEY root, DWORD view, const wchar_t* keyPath) {
  // Recorded before they are made, so that a setup stopped in between leaves nothing the log does not name.
  RecordMadeKeys(root, view, MissingKeys(root, view, keyPath));
  return Setup::CreateKey(root, view, keyPath, false);
}

bool CreateRecordedContainer(HKEY root, DWORD view, const wchar_t* keyPath) {
  for (const WString& made : MissingKeys(root, view, keyPath)) LogRegistryContainer(root, view, made.c_str());
  return Setup::CreateKey(root, view, keyPath, false);
}

bool SetDefaultRecordingNewKeys(HKEY root, DWORD view, const wchar_t* keyPath, const wchar_t* text) {
  const std::vector<WString> missing = MissingKeys(root, view, keyPath);
  RecordMadeKeys(root, view, missing);
  // A key that was there keeps its own default value at removal: the value is recorded with its earlier data.
  return Setup::SetValue(root, view, keyPath, L"", text, false, missing.empty());
}
