#include "FolderAtUse.h"

#include "../foundation/Handles.h"
#include "../foundation/PathLinks.h"
#include "../foundation/TextLayer.h"
#include "FolderTrust.h"
#include "LogTrust.h"

namespace {

void Refuse(FolderAtUse& result, FolderRefusal refusal, const wchar_t* where) {
  result.refusal = refusal;
  lstrcpynW(result.where, where, MAX_PATH);
  // Named without a closing backslash, as the links found on the way are; a drive root keeps its own.
  int length = lstrlenW(result.where);
  while (length > 3 && result.where[length - 1] == L'\\') result.where[--length] = L'\0';
}

// The folder as it is now, opened without following a link in its place; judged on that handle.
FolderAtUse Judge(const wchar_t* folder, FolderRole role, bool made) {
  FolderAtUse result;
  result.made = made;
  if (Sys::IsNarrowPlatform()) return result;
  UniqueHandle held(Sys::CreateFileW(folder, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!held) {
    result.error = GetLastError();
    Refuse(result, FolderRefusal::CannotMake, folder);
    return result;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(held.Get(), &information)) {
    result.error = GetLastError();
    Refuse(result, FolderRefusal::CannotMake, folder);
    return result;
  }
  wchar_t link[MAX_PATH];
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !OpenedAsNamed(held.Get(), folder)) {
    Refuse(result, FolderRefusal::Link, FindLinkOnPath(folder, link) ? link : folder);
    return result;
  }
  if (FindLinkOnPath(folder, link)) {
    Refuse(result, FolderRefusal::Link, link);
    return result;
  }
  if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Refuse(result, FolderRefusal::NotAFolder, folder);
    return result;
  }
  // What this call made carries the setup's own list; what was there is judged.
  if (!made) {
    const bool guarded = role == FolderRole::Holds
                             ? IsHandleGuarded(held.Get(), kInstallFolderRights, kPassedOnRights)
                             : IsHandleGuarded(held.Get(), kAncestorFolderRights, 0);
    if (!guarded) Refuse(result, FolderRefusal::OthersCanChange, folder);
  }
  return result;
}

}  // namespace

FolderAtUse MakeOrOpenFolder(const wchar_t* folder, LPSECURITY_ATTRIBUTES security, FolderRole role) {
  // Nothing is made at the end of a link.
  FolderAtUse result;
  if (FindLinkOnPath(folder, result.where)) {
    result.refusal = FolderRefusal::Link;
    return result;
  }
  if (Sys::CreateDirectoryW(folder, security)) return Judge(folder, role, true);
  const DWORD error = GetLastError();
  // ERROR_ALREADY_EXISTS: there before, or made by someone else since it was looked at; either way not ours.
  if (error == ERROR_ALREADY_EXISTS || Sys::GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES)
    return Judge(folder, role, false);
  result.error = error;
  Refuse(result, FolderRefusal::CannotMake, folder);
  SetLastError(error);
  return result;
}

FolderAtUse JudgeExistingFolder(const wchar_t* folder, FolderRole role) { return Judge(folder, role, false); }

const wchar_t* FolderRefusalText(FolderRefusal refusal) {
  switch (refusal) {
    case FolderRefusal::None:
      return L"accepted";
    case FolderRefusal::CannotMake:
      return L"it cannot be made or opened";
    case FolderRefusal::NotAFolder:
      return L"it is not a folder";
    case FolderRefusal::Link:
      return L"it is a link (a junction or symbolic link), or lies behind one, which its maker can point elsewhere";
    case FolderRefusal::OthersCanChange:
      return L"users without administrator rights can change it (its owner is not an administrator, or its access "
             L"list lets others write, delete or change it)";
  }
  return L"";
}
