/*
 * Judges folders by owner and access list, leaving the rights check itself to the LogTrust
 * functions. A path is walked from the folder up to its root: the folder itself is held to the
 * stricter install rules, those above it to the ancestor rules. Folders that do not exist are
 * passed over.
 */
#include "FolderTrust.h"

#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "LogTrust.h"

namespace {

// Opened for its security only; a folder (or a link to one) is judged as what it leads to.
bool IsFolderGuarded(const wchar_t* folder, DWORD ownRights, DWORD passedOnRights) {
  // Backup semantics are required to open a folder at all. One that cannot be opened gives no
  // handle and so counts as not guarded.
  UniqueHandle handle(Sys::CreateFileW(folder, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle && IsHandleGuarded(handle.Get(), ownRights, passedOnRights);
}

bool IsExistingFolder(const wchar_t* path) {
  const DWORD attributes = Sys::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Length of the root part that is never cut away: "C:\" or "\\server\share\".
int RootLength(const wchar_t* path) {
  // "\\server\share\x" gives 15, just past the second separator after the server name; a path with
  // neither form gives 0.
  if (path[0] && path[1] == L':' && path[2] == L'\\') return 3;
  if (path[0] != L'\\' || path[1] != L'\\') return 0;
  int separators = 0;
  for (int i = 2; path[i]; ++i) {
    if (path[i] == L'\\' && ++separators == 2) return i + 1;
  }
  return lstrlenW(path);
}

}  // namespace

bool IsInstallFolderSecurity(PSID owner, PACL access) {
  return IsGuardedSecurity(owner, access, kInstallFolderRights, kPassedOnRights);
}

bool IsAncestorFolderSecurity(PSID owner, PACL access) {
  return IsGuardedSecurity(owner, access, kAncestorFolderRights, 0);
}

bool IsExistingFolderGuarded(const wchar_t* folder) {
  if (Sys::IsNarrowPlatform() || !IsExistingFolder(folder)) return true;
  return IsFolderGuarded(folder, kInstallFolderRights, kPassedOnRights);
}

bool IsFolderPathGuarded(const wchar_t* folder, wchar_t (&refused)[MAX_PATH]) {
  refused[0] = L'\0';
  if (Sys::IsNarrowPlatform()) return true;
  wchar_t path[MAX_PATH];
  // Fails with `refused` still empty, since no folder was judged.
  if (lstrlenW(folder) >= MAX_PATH) return false;
  lstrcpyW(path, folder);
  const int root = RootLength(path);
  int length = lstrlenW(path);
  while (length > root && path[length - 1] == L'\\') path[--length] = L'\0';
  // Holds for the first round only, even if that folder does not exist, so its parent is always
  // judged as an ancestor.
  bool installFolder = true;
  for (;;) {
    if (IsExistingFolder(path)) {
      const bool guarded = installFolder ? IsFolderGuarded(path, kInstallFolderRights, kPassedOnRights)
                                         : IsFolderGuarded(path, kAncestorFolderRights, 0);
      if (!guarded) {
        lstrcpyW(refused, path);
        return false;
      }
    }
    installFolder = false;
    if (length <= root) return true;
    // Up one folder: the root keeps its closing backslash.
    while (length > root && path[length - 1] != L'\\') --length;
    while (length > root && path[length - 1] == L'\\') --length;
    // "C:\Apps\Tool" becomes "C:\Apps", then "C:\", which is judged before the length test ends
    // the loop.
    path[length > root ? length : root] = L'\0';
    length = lstrlenW(path);
  }
}
