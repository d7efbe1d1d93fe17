#include "StageFolders.h"

#include <cwchar>

#include "../foundation/DiagnosticLog.h"
#include "../foundation/FolderTree.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "EngineContext.h"

const wchar_t kStagePrefix[] = L"Stage-";

namespace {

bool IsStageName(const wchar_t* name, DWORD* process) {
  const int prefix = lstrlenW(kStagePrefix);
  if (_wcsnicmp(name, kStagePrefix, prefix) != 0 || !name[prefix]) return false;
  wchar_t* end = nullptr;
  *process = static_cast<DWORD>(wcstoul(name + prefix, &end, 16));
  return end && *end == L'\0';
}

bool ProcessRuns(DWORD process) {
  UniqueHandle handle(OpenProcess(SYNCHRONIZE, FALSE, process));
  return handle && WaitForSingleObject(handle.Get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

void RemoveStaleStages(const wchar_t* runningLogFolder) {
  wchar_t pattern[kPathChars];
  if (!FormatFits(pattern, kPathChars, L"%s\\%s*", runningLogFolder, kStagePrefix)) return;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(Sys::FindFirstFileW(pattern, &entry));
  if (!find) return;
  const DWORD self = GetCurrentProcessId();
  do {
    DWORD process = 0;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsStageName(entry.cFileName, &process)) continue;
    if (process == self || ProcessRuns(process)) continue;
    wchar_t stale[kPathChars];
    if (!FormatFits(stale, kPathChars, L"%s\\%s", runningLogFolder, entry.cFileName)) continue;
    Diag::Line(L"Stage %s of a run that ended without removing it: %s", stale,
               RemoveFolderTree(stale, true) ? L"removed" : L"could not be removed");
  } while (Sys::FindNextFileW(find.Get(), &entry));
}

bool IsStageFolderName(const wchar_t* name) {
  DWORD process = 0;
  return IsStageName(name, &process);
}
