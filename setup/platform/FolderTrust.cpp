#include "FolderTrust.h"

#include "../foundation/Handles.h"
#include "../foundation/PathLinks.h"
#include "../foundation/TextLayer.h"
#include "FolderAtUse.h"
#include "LogTrust.h"

namespace {

// Opened for its security only, as itself: a link in its place or on the way to it is refused, never judged as
// what it leads to (its maker can point it elsewhere later).
bool IsFolderGuarded(const wchar_t* folder, FolderRole role, FolderRefusal* why, wchar_t* refused = nullptr) {
  const FolderAtUse judged = JudgeExistingFolder(folder, role);
  if (why) *why = judged.refusal;
  if (refused && judged.refusal != FolderRefusal::None) lstrcpynW(refused, judged.where, MAX_PATH);
  return judged.refusal == FolderRefusal::None;
}

bool IsExistingFolder(const wchar_t* path) {
  const DWORD attributes = Sys::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool IsInstallFolderSecurity(PSID owner, PACL access) {
  return IsGuardedSecurity(owner, access, kInstallFolderRights, kPassedOnRights);
}

bool IsAncestorFolderSecurity(PSID owner, PACL access) {
  return IsGuardedSecurity(owner, access, kAncestorFolderRights, 0);
}

bool IsExistingFolderGuarded(const wchar_t* folder, FolderRefusal* why) {
  if (why) *why = FolderRefusal::None;
  if (Sys::IsNarrowPlatform()) return true;
  // A link in its place shows as a folder (to what it leads) or as nothing at all (a link to nowhere).
  wchar_t link[MAX_PATH];
  if (!IsExistingFolder(folder) && !FindLinkOnPath(folder, link)) return true;
  return IsFolderGuarded(folder, FolderRole::Holds, why);
}

bool IsFolderPathGuarded(const wchar_t* folder, wchar_t (&refused)[MAX_PATH], FolderRefusal* why) {
  refused[0] = L'\0';
  if (why) *why = FolderRefusal::None;
  if (Sys::IsNarrowPlatform()) return true;
  wchar_t path[MAX_PATH];
  if (lstrlenW(folder) >= MAX_PATH) return false;
  lstrcpyW(path, folder);
  const int root = PathRootLength(path);
  int length = lstrlenW(path);
  while (length > root && path[length - 1] == L'\\') path[--length] = L'\0';
  bool installFolder = true;
  for (;;) {
    if (IsExistingFolder(path)) {
      if (!IsFolderGuarded(path, installFolder ? FolderRole::Holds : FolderRole::Above, why, refused)) return false;
    }
    installFolder = false;
    if (length <= root) return true;
    // Up one folder: the root keeps its closing backslash.
    while (length > root && path[length - 1] != L'\\') --length;
    while (length > root && path[length - 1] == L'\\') --length;
    path[length > root ? length : root] = L'\0';
    length = lstrlenW(path);
  }
}
