#include "FolderPicker.h"

#include <objbase.h>
#include <shlobj.h>

#include "../foundation/Handles.h"
#include "../foundation/SystemLibrary.h"

namespace {

using BrowseForFolder = LPITEMIDLIST(WINAPI*)(LPBROWSEINFOW);
using PathFromIdList = BOOL(WINAPI*)(LPCITEMIDLIST, LPWSTR);

// Opens the dialog at the starting folder.
int CALLBACK OnBrowseEvent(HWND dialog, UINT event, LPARAM, LPARAM start) {
  if (event == BFFM_INITIALIZED && start) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

// Releases the COM apartment the new-style dialog needs, when this call opened it.
class ComApartment {
 public:
  ComApartment() : initialized_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~ComApartment() {
    if (initialized_) OleUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialized_;
};

}  // namespace

bool PickFolder(HWND owner, const wchar_t* title, wchar_t* folder) {
  // Looked up at run time: the wide entries are missing on the oldest systems.
  UniqueModule shell = LoadSystemLibrary(L"shell32.dll");
  if (!shell) return false;
  auto browse = LibraryEntry<BrowseForFolder>(shell.Get(), "SHBrowseForFolderW");
  auto pathFromList = LibraryEntry<PathFromIdList>(shell.Get(), "SHGetPathFromIDListW");
  if (!browse || !pathFromList) return false;
  ComApartment apartment;
  wchar_t displayName[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = OnBrowseEvent;
  info.lParam = reinterpret_cast<LPARAM>(folder);
  LPITEMIDLIST chosen = browse(&info);
  if (!chosen) return false;
  wchar_t path[MAX_PATH] = {};
  const bool ok = pathFromList(chosen, path) && path[0];
  CoTaskMemFree(chosen);
  if (ok) lstrcpynW(folder, path, MAX_PATH);
  return ok;
}
