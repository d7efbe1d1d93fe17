#include "Folders.h"

#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../system/LogFileSecurity.h"
#include "LongPath.h"
#include "UninstallLog.h"

bool FolderExists(const wchar_t* folder) {
  const DWORD attributes = Sys::GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool LFCreateDirectory(const wchar_t* folder, DWORD logKind) {
  if (!folder || !*folder) return false;
  if (FolderExists(folder)) return true;
  // The install folder, the shared folders and the folders above them hold what the elevated uninstaller later
  // runs and loads: they do not take the access list of the folder above, which may let users write.
  const bool installPlace = logKind == kLogKindFolderCreated || logKind == kLogKindParentFolder;
  // (NT 4 cannot pass entries on with the calls used here: its folders keep what they inherit.)
  LogFileSecurity protectedFolder(true);
  LPSECURITY_ATTRIBUTES security = installPlace ? protectedFolder.Attributes() : nullptr;
  // Recorded before it is made, so that a setup stopped in between leaves nothing the log does not name; a folder
  // above it that has to be made too is recorded (and made) before it in turn.
  LogAddRecord(logKind, folder, 0, true);
  if (!LongPath::CreateDirectoryW(folder, security) && GetLastError() == ERROR_PATH_NOT_FOUND) {
    const int length = lstrlenW(folder);
    if (length >= kCopyPathChars) return false;
    wchar_t parent[kCopyPathChars];
    lstrcpyW(parent, folder);
    // A trailing backslash names the same folder; the parent is above it.
    int cut = length;
    while (cut > 0 && parent[cut - 1] == L'\\') --cut;
    while (cut > 0 && parent[cut - 1] != L'\\') --cut;
    if (cut <= 1) return false;
    parent[cut - 1] = L'\0';
    if (!LFCreateDirectory(parent, logKind)) return false;
    LongPath::CreateDirectoryW(folder, security);
  }
  const DWORD error = GetLastError();
  if (!FolderExists(folder)) {
    wchar_t text[kCopyPathChars + 64];
    FormatToBufferF(text, kCopyPathChars + 64, L"LFCreateDirectory( %s ), errNum %d", folder, static_cast<int>(error));
    LogAddRecord(kLogKindFolderFailed, text, error, true);
    return false;
  }
  return true;
}

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}
