#include "UnstartedInstallation.h"

#include <string>
#include <vector>

#include "../log/RunningLogPlace.h"
#include "../log/UIFileV2.h"
#include "../log/UninstallLog.h"
#include "../foundation/DiagnosticLog.h"
#include "../foundation/TextLayer.h"
#include "SetupApp.h"

namespace {

struct UnstartedLog {
  bool installationBegan = false;
  std::vector<std::wstring> folders;  // made by the pages, in the order made
};

bool Collect(const LogRecord& record, void* context) {
  auto& log = *static_cast<UnstartedLog*>(context);
  const DWORD kind = record.kind & ~kLogKind64BitSide;
  if (kind == kLogKindPreviousVersion) {
    log.installationBegan = true;
    return false;
  }
  if (kind == kLogKindFolderCreated || kind == kLogKindParentFolder) log.folders.emplace_back(record.text);
  return true;
}

}  // namespace

void DiscardUnstartedInstallation() {
  const CSetupApp& app = App();
  const wchar_t* logPath = app.uninstallLogPath;
  if (app.upgrade || !IsRunningLog(logPath)) return;
  // A run that ends before its first record leaves the log's folder made for it, and empty.
  if (Sys::GetFileAttributesW(logPath) == INVALID_FILE_ATTRIBUTES) {
    RemoveRunningLogFolderIfEmpty();
    return;
  }
  UnstartedLog log;
  {
    UIFile_V2 file(logPath, false, true);
    file.CollectReadProblems();
    if (file.Failed() || !file.ForEachRecord(Collect, &log) || log.installationBegan) return;
  }
  // Newest first: a folder the page made inside another it made goes before it. A folder that is not empty
  // (someone put something there meanwhile) stays.
  for (auto folder = log.folders.rbegin(); folder != log.folders.rend(); ++folder) {
    if (Sys::RemoveDirectoryW(folder->c_str()))
      Diag::Line(L"Folder %s: removed, the installation did not begin", folder->c_str());
  }
  if (Sys::DeleteFileW(logPath)) Diag::Line(L"Uninstall log %s: removed, the installation did not begin", logPath);
  RemoveRunningLogFolderIfEmpty();
}
