#include "DestinationCheck.h"

#include "../app/DefaultDestination.h"
#include "../app/SetupApp.h"
#include "../engine/Folders.h"
#include "../engine/UninstallLog.h"
#include "../foundation/TextLayer.h"
#include "../resources/resource.h"
#include "FreeSpaceCheck.h"
#include "InstallPlaceCheck.h"
#include "MessageBox.h"
#include "ResourceStrings.h"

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
  SetupMessageBox(g_setup.wizardOwner, FormatResourceString(IDS_FOLDER_NAME, path),
                  LoadResourceString(g_setup.languageInstance, IDS_CREATE_DIRECTORY_ERROR, 1), kErrorBoxFlags);
}

}  // namespace

bool CheckDestination(const wchar_t* path) {
  CSetupApp& app = App();
  wchar_t chosen[kPathChars];
  if (app.silent) {
    lstrcpyW(chosen, app.destinationFolder);
  } else if (path) {
    lstrcpynW(chosen, path, kPathChars);
  } else {
    FormDefaultDestination(app, chosen);
  }
  if (!IsFullyQualified(chosen)) {
    ShowFolderError(chosen);
    return false;
  }
  if (!AcceptInstallPlace(chosen, IDS_FOLDER_NOT_PROTECTED)) return false;
  // Before the folder is made: a drive short of space stops the run while nothing is written yet.
  if (!CheckFreeSpace(chosen)) return false;

  if (!FolderExists(chosen)) {
    wchar_t defaultFolder[kPathChars];
    FormDefaultDestination(app, defaultFolder);
    if (!app.silent && lstrcmpiW(chosen, defaultFolder) != 0) {
      const wchar_t* title = LoadResourceString(g_setup.languageInstance, IDS_QUESTION, 1);
      if (SetupMessageBox(g_setup.wizardOwner, FormatResourceString(IDS_FOLDER_DOES_NOT_EXIST, chosen), title,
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
    ShowFolderError(chosen);
    return false;
  }
  const int length = lstrlenW(chosen);
  if (length > 0 && chosen[length - 1] != L'\\') {
    if (length + 1 >= kPathChars) return false;
    lstrcatW(chosen, L"\\");
  }
  lstrcpyW(app.destinationFolder, chosen);
  return FolderExists(app.destinationFolder);
}
