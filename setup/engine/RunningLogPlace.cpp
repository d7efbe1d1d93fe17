#include "RunningLogPlace.h"

#include <cwchar>

#include "../app/SetupApp.h"
#include "../foundation/FormatW.h"
#include "../foundation/TextLayer.h"
#include "../system/LogFileSecurity.h"

namespace {

constexpr wchar_t kRunningLogFolderName[] = L"QSSetupLog";

}  // namespace

bool RunningLogFolder(wchar_t (&folder)[MAX_PATH]) {
  wchar_t windows[MAX_PATH];
  const UINT length = Sys::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  if (windows[length - 1] == L'\\') windows[length - 1] = L'\0';
  return FormatToBufferF(folder, MAX_PATH, L"%s\\%s", windows, kRunningLogFolderName) < MAX_PATH - 1;
}

bool PrepareRunningLog(wchar_t (&logPath)[MAX_PATH]) {
  logPath[0] = L'\0';
  wchar_t folder[MAX_PATH];
  if (!RunningLogFolder(folder) ||
      FormatToBufferF(logPath, MAX_PATH, L"%s\\%s", folder, kUninstallLogName) >= MAX_PATH - 1) {
    logPath[0] = L'\0';
    return false;
  }
  LogFileSecurity security(true);
  if (security.Missing()) return false;
  if (Sys::CreateDirectoryW(folder, security.Attributes())) return true;
  const DWORD attributes = Sys::GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void RemoveRunningLogFolderIfEmpty() {
  wchar_t folder[MAX_PATH];
  // Removal fails while the folder holds anything, so other runs' logs keep it in place.
  if (RunningLogFolder(folder)) Sys::RemoveDirectoryW(folder);
}

bool IsRunningLog(const wchar_t* logPath) {
  wchar_t folder[MAX_PATH];
  if (!logPath || !RunningLogFolder(folder)) return false;
  const size_t length = wcslen(folder);
  // The backslash test keeps a sibling such as "QSSetupLog2" from matching the prefix.
  if (_wcsnicmp(logPath, folder, length) != 0 || logPath[length] != L'\\') return false;
  return wcschr(logPath + length + 1, L'\\') == nullptr;
}
