#include "PendingDeletion.h"

#include <cwchar>
#include <memory>
#include <new>
#include <vector>

#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"

namespace {

constexpr wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// The list names files in the native form "\??\C:\...", sometimes with a leading "!" (replace if present).
const wchar_t* PlainPath(const wchar_t* entry) {
  if (*entry == L'!') ++entry;
  if (wcsncmp(entry, L"\\??\\", 4) == 0) entry += 4;
  return entry;
}

bool NamesFile(const wchar_t* entry, const wchar_t* path) { return lstrcmpiW(PlainPath(entry), path) == 0; }

// One operation of the list: a source and its target; an empty target is a deletion.
struct PendingOperation {
  const wchar_t* source;
  const wchar_t* target;
};

// Reads the list, lets `keep` judge each operation, and writes back what it keeps. True when the list is as wanted
// afterwards (also when there is no list).
template <typename Keep>
bool FilterPendingOperations(Keep keep) {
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
  std::unique_ptr<wchar_t[]> list(new (std::nothrow) wchar_t[chars + 2]());
  std::unique_ptr<wchar_t[]> kept(new (std::nothrow) wchar_t[chars + 2]());
  if (!list || !kept) return false;
  if (Sys::RegQueryValueExW(key.Get(), kPendingValue, nullptr, &type, reinterpret_cast<BYTE*>(list.get()), &bytes) !=
      ERROR_SUCCESS) {
    return false;
  }
  std::vector<PendingOperation> operations;
  size_t read = 0;
  const size_t end = bytes / sizeof(wchar_t);
  while (read < end && list[read]) {
    const wchar_t* source = list.get() + read;
    const size_t targetAt = read + wcslen(source) + 1;
    const wchar_t* target = targetAt < end ? list.get() + targetAt : L"";
    read = targetAt + (targetAt < end ? wcslen(target) : 0) + 1;
    operations.push_back({source, target});
  }
  size_t write = 0;
  bool removed = false;
  for (const PendingOperation& operation : operations) {
    if (!keep(operation, operations)) {
      removed = true;
      continue;
    }
    for (const wchar_t* text : {operation.source, operation.target}) {
      const size_t length = wcslen(text);
      wmemcpy(kept.get() + write, text, length + 1);
      write += length + 1;
    }
  }
  if (!removed) return true;
  if (write == 0) return Sys::RegDeleteValueW(key.Get(), kPendingValue) == ERROR_SUCCESS;
  kept[write++] = L'\0';
  return Sys::RegSetValueExW(key.Get(), kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.get()),
                             static_cast<DWORD>(write * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Paths in the ANSI code page, as WININIT.INI holds them.
using NarrowPath = char[MAX_PATH * 2];

// Takes the [Rename] lines whose value is the staged file's short path out of WININIT.INI.
bool CancelWininitReplacement(const wchar_t* staged) {
  wchar_t shortPath[MAX_PATH];
  NarrowPath value;
  if (!Sys::GetShortPathNameW(staged, shortPath, MAX_PATH)) return true;  // gone: nothing can be renamed
  if (!WideCharToMultiByte(CP_ACP, 0, shortPath, -1, value, sizeof value, nullptr, nullptr)) return false;
  wchar_t windows[MAX_PATH];
  const UINT length = Sys::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH - 14) return false;
  lstrcatW(windows, L"\\WININIT.INI");
  NarrowPath ini;
  if (!WideCharToMultiByte(CP_ACP, 0, windows, -1, ini, sizeof ini, nullptr, nullptr)) return false;
  constexpr DWORD kSectionChars = 32 * 1024;
  std::unique_ptr<char[]> section(new (std::nothrow) char[kSectionChars]());
  std::unique_ptr<char[]> kept(new (std::nothrow) char[kSectionChars]());
  if (!section || !kept) return false;
  const DWORD got = GetPrivateProfileSectionA("Rename", section.get(), kSectionChars, ini);
  if (got == 0 || got >= kSectionChars - 2) return got == 0;
  size_t write = 0;
  bool removed = false;
  for (const char* line = section.get(); *line; line += lstrlenA(line) + 1) {
    const char* equals = strchr(line, '=');
    if (equals && lstrcmpiA(equals + 1, value) == 0) {
      removed = true;
      continue;
    }
    const size_t lineLength = lstrlenA(line);
    memcpy(kept.get() + write, line, lineLength + 1);
    write += lineLength + 1;
  }
  if (!removed) return true;
  kept[write] = '\0';
  return WritePrivateProfileSectionA("Rename", kept.get(), ini) != FALSE;
}

}  // namespace

bool CancelPendingDeletion(const wchar_t* path) {
  if (!path || !*path || Sys::IsNarrowPlatform()) return true;
  return FilterPendingOperations([path](const PendingOperation& operation, const std::vector<PendingOperation>&) {
    return operation.target[0] || !NamesFile(operation.source, path);
  });
}

bool CancelPendingReplacement(const wchar_t* staged) {
  if (!staged || !*staged) return true;
  if (Sys::IsNarrowPlatform()) return CancelWininitReplacement(staged);
  return FilterPendingOperations([staged](const PendingOperation& operation,
                                          const std::vector<PendingOperation>& all) {
    if (operation.target[0]) return !NamesFile(operation.source, staged);
    // A deletion goes too when it clears the way for the staged file's rename.
    for (const PendingOperation& other : all) {
      if (other.target[0] && NamesFile(other.source, staged) && NamesFile(operation.source, PlainPath(other.target)))
        return false;
    }
    return true;
  });
}
