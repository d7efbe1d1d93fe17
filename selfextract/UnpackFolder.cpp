#include "UnpackFolder.h"

#include "../setup/foundation/FormatW.h"
#include "../setup/foundation/TextLayer.h"
#include "../setup/foundation/TreeRemoval.h"
#include "../setup/platform/LogFileSecurity.h"

namespace {

constexpr wchar_t kLockName[] = L"running.lock";

// The folder path without its closing backslash.
bool WithoutClosingBackslash(const wchar_t* folder, wchar_t (&out)[MAX_PATH]) {
  const int length = lstrlenW(folder);
  if (length == 0 || length >= MAX_PATH) return false;
  lstrcpynW(out, folder, MAX_PATH);
  if (out[length - 1] == L'\\') out[length - 1] = L'\0';
  return out[0] != L'\0';
}

// A run goes on while its lock file cannot be opened beside it.
bool IsHeldByRunningRun(const wchar_t* folder) {
  wchar_t lock[MAX_PATH];
  if (!FormatFits(lock, MAX_PATH, L"%s\\%s", folder, kLockName)) return true;
  UniqueHandle probe(Sys::CreateFileW(lock, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

bool UnpackFolder::Make(const wchar_t* parent, DWORD* error) {
  *error = ERROR_SUCCESS;
  wchar_t base[MAX_PATH];
  if (!WithoutClosingBackslash(parent, base)) {
    *error = ERROR_BAD_PATHNAME;
    return false;
  }
  LogFileSecurity security(true);
  if (security.Missing()) {
    *error = ERROR_INVALID_SECURITY_DESCR;
    return false;
  }
  const DWORD process = GetCurrentProcessId();
  for (DWORD serial = GetTickCount() & 0xFFFF, tries = 0; tries < 100; ++serial, ++tries) {
    wchar_t path[MAX_PATH];
    if (!FormatFits(path, MAX_PATH, L"%s\\%s%lx.%lx", base, kUnpackFolderPrefix, static_cast<unsigned long>(process),
                    static_cast<unsigned long>(serial))) {
      *error = ERROR_FILENAME_EXCED_RANGE;
      return false;
    }
    // Made new: a folder or link of that name that is there already is never used.
    if (!Sys::CreateDirectoryW(path, security.Attributes())) {
      *error = GetLastError();
      if (*error == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    FormatToBufferF(path_, MAX_PATH, L"%s\\", path);
    const DWORD attributes = Sys::GetFileAttributesW(path);
    wchar_t lock[MAX_PATH];
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !FormatFits(lock, MAX_PATH, L"%s%s", path_, kLockName) ||
        !FormatFits(distribution_, MAX_PATH, L"%sdist\\", path_)) {
      *error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
      Remove(0);
      return false;
    }
    // Held, shared with no one, until the run ends.
    lock_.Reset(Sys::CreateFileW(lock, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!lock_ || !Sys::CreateDirectoryW(distribution_, nullptr)) {
      *error = GetLastError();
      Remove(0);
      return false;
    }
    return true;
  }
  return false;
}

bool UnpackFolder::Remove(DWORD waitMs) {
  if (!path_[0]) return true;
  const DWORD start = GetTickCount();
  // The distribution first, while the lock still tells other runs that the folder is in use.
  while (!RemoveTree(distribution_, true, SystemTreeRemovalCalls()) && GetTickCount() - start < waitMs) Sleep(250);
  if (Sys::GetFileAttributesW(distribution_) != INVALID_FILE_ATTRIBUTES) return false;
  lock_.Reset();
  if (!RemoveTree(path_, true, SystemTreeRemovalCalls())) return false;
  path_[0] = L'\0';
  distribution_[0] = L'\0';
  return true;
}

void RemoveLeftUnpackFolders(const wchar_t* parent, void (*report)(const wchar_t* folder, bool removed)) {
  wchar_t base[MAX_PATH], pattern[MAX_PATH];
  if (!WithoutClosingBackslash(parent, base) || !FormatFits(pattern, MAX_PATH, L"%s\\%s*", base, kUnpackFolderPrefix))
    return;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(pattern, &entry));
  if (!find) return;
  do {
    // Only folders of this name, not links: what a link points at is not ours to remove.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    wchar_t folder[MAX_PATH];
    if (!FormatFits(folder, MAX_PATH, L"%s\\%s", base, entry.cFileName) || IsHeldByRunningRun(folder)) continue;
    const bool removed = RemoveTree(folder, true, SystemTreeRemovalCalls());
    if (report) report(folder, removed);
  } while (Sys::FindNextFileW(find.Get(), &entry));
}
