#include "ShellFolderValues.h"

#include "log/EngineContext.h"
#include "EnvironmentText.h"
#include "log/RegistryLookups.h"

namespace {

constexpr wchar_t kAllUsersFolders[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kDefaultUserFolders[] = L".Default\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace

bool GetShellFolder(const wchar_t* valueName, wchar_t (&path)[MAX_PATH]) {
  path[0] = L'\0';
  const bool narrowFamily = !Inputs().isNT;
  HKEY root = narrowFamily ? HKEY_USERS : HKEY_LOCAL_MACHINE;
  const wchar_t* key = narrowFamily ? kDefaultUserFolders : kAllUsersFolders;
  // Room for a whole path: the value may not bring its own terminator, and the backslash is added after it.
  DWORD size = (MAX_PATH - 2) * sizeof(wchar_t);
  DWORD type = 0;
  if (!ReadValue(root, key, valueName, &type, path, &size) || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    path[0] = L'\0';
    return false;
  }
  // The size is in bytes, so it is halved to an index; the limit of 258 characters keeps this
  // write inside the buffer.
  path[size / sizeof(wchar_t)] = L'\0';
  ExpandFirstVariable(path);
  int length = lstrlenW(path);
  if (length == 0) return false;
  if (path[length - 1] != L'\\') {
    // Expansion may have lengthened the path. 258 characters still take the backslash and the
    // terminator; 259 do not.
    if (length + 1 >= MAX_PATH) {
      path[0] = L'\0';
      return false;
    }
    path[length] = L'\\';
    path[length + 1] = L'\0';
  }
  return true;
}

const wchar_t* GetProgramsFolder() {
  RunInputs& app = Inputs();
  wchar_t path[MAX_PATH];
  if (GetShellFolder(app.isNT ? L"Common Programs" : L"Programs", path)) lstrcpyW(app.programsFolder, path);
  else app.programsFolder[0] = L'\0';
  // Points into the shared inputs, so the next call overwrites the text.
  return app.programsFolder;
}
