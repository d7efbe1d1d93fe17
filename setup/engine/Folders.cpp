#include "Folders.h"

#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "LongPath.h"
#include "UninstallLog.h"

bool FolderExists(const wchar_t* folder) {
  const DWORD attributes = Sys::GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool LFCreateDirectory(const wchar_t* folder, DWORD logKind) {
  if (!folder || !*folder) return false;
  if (FolderExists(folder)) return true;
  if (!LongPath::CreateDirectoryW(folder) && GetLastError() == ERROR_PATH_NOT_FOUND) {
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
    LongPath::CreateDirectoryW(folder);
  }
  const DWORD error = GetLastError();
  LogAddRecord(logKind, folder, 0, true);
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
