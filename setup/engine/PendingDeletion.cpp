/*
 * Edits the system's list of file operations for the next restart so that a given file is no
 * longer deleted. The whole value is read into one buffer, walked pair by pair, and the pairs to
 * keep are copied in their order into a second buffer. The registry is written only when a pair
 * was dropped.
 */
#include "PendingDeletion.h"

#include <cwchar>
#include <memory>
#include <new>

#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"

namespace {

constexpr wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// The list names files in the native form "\??\C:\...", sometimes with a leading "!" (replace if present).
bool NamesFile(const wchar_t* entry, const wchar_t* path) {
  if (*entry == L'!') ++entry;
  if (wcsncmp(entry, L"\\??\\", 4) == 0) entry += 4;
  return lstrcmpiW(entry, path) == 0;
}

}  // namespace

bool CancelPendingDeletion(const wchar_t* path) {
  if (!path || !*path || Sys::IsNarrowPlatform()) return true;
  UniqueRegKey key;
  if (Sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                         key.Receive()) != ERROR_SUCCESS) {
    return true;  // no list, nothing pending
  }
  DWORD type = 0;
  DWORD bytes = 0;
  LONG status = Sys::RegQueryValueExW(key.Get(), kPendingValue, nullptr, &type, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS || type != REG_MULTI_SZ) return false;
  // Two spare terminators: a list stored without its closing NULs still ends inside the buffer.
  const size_t chars = bytes / sizeof(wchar_t);
  // The parentheses zero the buffer, which provides the spare terminators that wcslen relies on
  // below.
  std::unique_ptr<wchar_t[]> list(new (std::nothrow) wchar_t[chars + 2]());
  std::unique_ptr<wchar_t[]> kept(new (std::nothrow) wchar_t[chars + 2]());
  if (!list || !kept) return false;
  // A list that has grown since its size was asked for no longer fits, and the call then fails
  // instead of cutting it.
  if (Sys::RegQueryValueExW(key.Get(), kPendingValue, nullptr, &type, reinterpret_cast<BYTE*>(list.get()), &bytes) !=
      ERROR_SUCCESS) {
    return false;
  }
  // Pairs of source and target; an empty target is a deletion.
  size_t read = 0;
  size_t write = 0;
  bool removed = false;
  // Taken from the second query, because the list may have become shorter in between.
  const size_t end = bytes / sizeof(wchar_t);
  while (read < end && list[read]) {
    const wchar_t* source = list.get() + read;
    const size_t sourceLength = wcslen(source);
    // For a 5-character source at 0 the target is at 6; if that is empty, the next pair starts at
    // 7.
    const size_t targetAt = read + sourceLength + 1;
    // A last source without a target is read as a deletion.
    const wchar_t* target = targetAt < end ? list.get() + targetAt : L"";
    const size_t targetLength = targetAt < end ? wcslen(target) : 0;
    read = targetAt + targetLength + 1;
    if (targetLength == 0 && NamesFile(source, path)) {
      removed = true;
      continue;
    }
    wmemcpy(kept.get() + write, source, sourceLength + 1);
    write += sourceLength + 1;
    wmemcpy(kept.get() + write, target, targetLength + 1);
    write += targetLength + 1;
  }
  if (!removed) return true;
  if (write == 0) return Sys::RegDeleteValueW(key.Get(), kPendingValue) == ERROR_SUCCESS;
  // The list's closing NUL. There is room for it, since this point is reached only after a dropped
  // pair has freed at least three characters.
  kept[write++] = L'\0';
  return Sys::RegSetValueExW(key.Get(), kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.get()),
                             static_cast<DWORD>(write * sizeof(wchar_t))) == ERROR_SUCCESS;
}
