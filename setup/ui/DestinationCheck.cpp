#include "DestinationCheck.h"

#include "DefaultDestination.h"
#include "../engine/Folders.h"
#include "../log/UninstallLog.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "FreeSpaceCheck.h"
#include "InstallPlaceCheck.h"
#include "MessageBox.h"
#include "ResourceStrings.h"
#include "WizardRun.h"

namespace {

// The folder without its trailing backslashes, and its parent.
void SplitFolder(const wchar_t* path, wchar_t* folder, wchar_t* parent) {
  lstrcpynW(folder, path, kPathChars);
  int length = lstrlenW(folder);
  while (length > 3 && folder[length - 1] == L'\\') folder[--length] = L'\0';
  lstrcpyW(parent, folder);
  wchar_t* lastSlash = wcsrchr(parent, L'\\');
  if (lastSlash && lastSlash - parent > 2) {
    *lastSlash = L'\0';
  } else {
    parent[0] = L'\0';  // directly below a drive root: no parent to create
  }
}

// A drive path ("C:\...") or a network path ("\\server\share..."). Any other text would be taken relative to
// the setup's current folder, which is the distribution.
bool IsFullyQualified(const wchar_t* path) {
  const bool drive = ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                     path[1] == L':' && path[2] == L'\\';
  const bool network = path[0] == L'\\' && path[1] == L'\\' && path[2] && path[2] != L'\\';
  return drive || network;
}

void ShowFolderError(const wchar_t* path) {
  SetupMessageBox(Shared().wizardOwner, FormatResourceString(IDS_FOLDER_NAME, path),
                  LoadResourceString(Shared().languageInstance, IDS_CREATE_DIRECTORY_ERROR, 1), kErrorBoxFlags);
}

// Without making anything: the folder is there, or the nearest part of its path that is there is a folder, so the
// installation can make the rest. Otherwise the folder error, as the installation would show it.
bool DestinationCanBeMade(const wchar_t* chosen) {
  wchar_t part[kPathChars];
  lstrcpynW(part, chosen, kPathChars);
  bool exists = false;
  for (;;) {
    int length = lstrlenW(part);
    while (length > 3 && part[length - 1] == L'\\') part[--length] = L'\0';
    const DWORD attributes = Sys::GetFileAttributesW(part);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      exists = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      break;
    }
    wchar_t* lastSlash = wcsrchr(part, L'\\');
    if (length <= 3 || !lastSlash || lastSlash - part < 2) break;
    lastSlash[lastSlash - part == 2 ? 1 : 0] = L'\0';  // "C:\x" goes up to "C:\"
  }
  const bool made = FolderExists(chosen);
  WizardReport().Check(L"destination", exists, WizardStop::Destination,
                       !exists ? chosen : made ? L"the folder is there" : L"the installation makes the folder");
  if (!exists) ShowFolderError(chosen);
  return exists;
}

}  // namespace

bool CheckDestination(const wchar_t* path) {
  RunInputs& inputs = Inputs();
  wchar_t chosen[kPathChars];
  if (inputs.silent) {
    lstrcpyW(chosen, inputs.destinationFolder);
  } else if (path) {
    lstrcpynW(chosen, path, kPathChars);
  } else {
    FormDefaultDestination(Localized(), chosen);
  }
  if (!IsFullyQualified(chosen)) {
    WizardReport().Check(L"destination", false, WizardStop::Destination, chosen);
    ShowFolderError(chosen);
    return false;
  }
  if (!AcceptInstallPlace(chosen, IDS_FOLDER_NOT_PROTECTED)) return false;
  // Before the folder is made: a drive short of space stops the run while nothing is written yet.
  if (!CheckFreeSpace(chosen)) return false;

  // A run that only checks makes nothing: the folder is judged by what is there.
  if (Wizard().checkOnly) return DestinationCanBeMade(chosen);
  if (!FolderExists(chosen)) {
    wchar_t defaultFolder[kPathChars];
    FormDefaultDestination(Localized(), defaultFolder);
    if (!inputs.silent && lstrcmpiW(chosen, defaultFolder) != 0) {
      const wchar_t* title = LoadResourceString(Shared().languageInstance, IDS_QUESTION, 1);
      if (SetupMessageBox(Shared().wizardOwner, FormatResourceString(IDS_FOLDER_DOES_NOT_EXIST, chosen), title,
                          kOkCancelQuestionFlags) != IDOK) {
        return false;
      }
    }
  }
  // Made now, or opened as it is now: either way judged at this moment, for it (or a link in its place) may have
  // appeared since the check above, while the question was open say.
  wchar_t folder[kPathChars], parent[kPathChars];
  SplitFolder(chosen, folder, parent);
  const bool made = (!parent[0] || LFCreateDirectory(parent, kLogKindParentFolder)) &&
                    LFCreateDirectory(folder, kLogKindFolderCreated);
  // A refusal names the folder and why; a folder that cannot be made, the folder.
  if (!AcceptInstallPlace(chosen, IDS_FOLDER_NOT_PROTECTED)) return false;
  if (!made) {
    WizardReport().Check(L"destination", false, WizardStop::Destination, chosen);
    ShowFolderError(chosen);
    return false;
  }
  const int length = lstrlenW(chosen);
  if (length > 0 && chosen[length - 1] != L'\\') {
    if (length + 1 >= kPathChars) return false;
    lstrcatW(chosen, L"\\");
  }
  lstrcpyW(inputs.destinationFolder, chosen);
  const bool usable = FolderExists(inputs.destinationFolder);
  WizardReport().Check(L"destination", usable, WizardStop::Destination, chosen);
  return usable;
}
