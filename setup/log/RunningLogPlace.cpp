#include "RunningLogPlace.h"

#include <cwchar>

#include "StageFolders.h"
#include "EngineContext.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../platform/FolderAtUse.h"
#include "../platform/LogFileSecurity.h"

namespace {

constexpr wchar_t kRunningLogFolderName[] = L"QSSetupLog";

// Logs of runs that were killed (or still run): the uninstaller can undo them; this run only tells.
void ReportOtherRunningLogs(const wchar_t* folder) {
  wchar_t pattern[MAX_PATH];
  if (!FormatFits(pattern, MAX_PATH, L"%s\\*.log", folder)) return;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(pattern, &entry));
  if (!find) return;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      Diag::Line(L"Uninstall log %s\\%s of another run is left as it is (an installation that was stopped, or one "
                 L"still running): QSUnInstall.exe can undo what it names",
                 folder, entry.cFileName);
  } while (Sys::FindNextFileW(find.Get(), &entry));
}

}  // namespace

bool RunningLogFolder(wchar_t (&folder)[MAX_PATH]) {
  wchar_t windows[MAX_PATH];
  const UINT length = Sys::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  if (windows[length - 1] == L'\\') windows[length - 1] = L'\0';
  return FormatFits(folder, MAX_PATH, L"%s\\%s", windows, kRunningLogFolderName);
}

bool PrepareRunningLogFolder(wchar_t (&folder)[MAX_PATH]) {
  if (!RunningLogFolder(folder)) return false;
  LogFileSecurity security(true);
  if (security.Missing()) return false;
  // Made now, or made before this run: by an earlier one, or by someone who wants the log kept where he can change
  // it. Judged on the folder opened at this moment either way.
  const FolderAtUse judged = MakeOrOpenFolder(folder, security.Attributes(), FolderRole::Holds);
  if (judged.refusal == FolderRefusal::None) return true;
  if (judged.refusal == FolderRefusal::CannotMake) {
    Diag::Failure(L"making the folder", folder, judged.error);
    return false;
  }
  Diag::Line(L"Folder %s is not used for the uninstall log: %s", folder,
             judged.refusal == FolderRefusal::OthersCanChange
                 ? L"it is not owned by an administrator, or others can change it"
                 : L"it is not a folder, or it is a link");
  return false;
}

bool PrepareRunningLog(wchar_t (&logPath)[MAX_PATH]) {
  logPath[0] = L'\0';
  wchar_t folder[MAX_PATH];
  if (!PrepareRunningLogFolder(folder)) return false;
  ReportOtherRunningLogs(folder);
  // A name of this run's own: a log that is there already belongs to another run.
  const DWORD process = GetCurrentProcessId();
  for (DWORD serial = GetTickCount() & 0xFFFF, tries = 0; tries < 100; ++serial, ++tries) {
    if (!FormatFits(logPath, MAX_PATH, L"%s\\UnInstall-%lx-%lx.log", folder, static_cast<unsigned long>(process),
                    static_cast<unsigned long>(serial)))
      break;
    if (Sys::GetFileAttributesW(logPath) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND)
      return true;
  }
  logPath[0] = L'\0';
  return false;
}

void RemoveRunningLogFolderIfEmpty() {
  wchar_t folder[MAX_PATH];
  if (!RunningLogFolder(folder)) return;
  RemoveStaleStages(folder);
  Sys::RemoveDirectoryW(folder);
}

bool IsRunningLog(const wchar_t* logPath) {
  wchar_t folder[MAX_PATH];
  if (!logPath || !RunningLogFolder(folder)) return false;
  const size_t length = wcslen(folder);
  if (_wcsnicmp(logPath, folder, length) != 0 || logPath[length] != L'\\') return false;
  return wcschr(logPath + length + 1, L'\\') == nullptr;
}
