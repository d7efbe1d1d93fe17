#include "Folders.h"

#include "../foundation/DiagnosticLog.h"
#include "../foundation/FormatW.h"
#include "../foundation/PathLinks.h"
#include "../foundation/TextLayer.h"
#include "../platform/LogFileSecurity.h"
#include "LongPath.h"
#include "log/UninstallLog.h"

bool FolderExists(const wchar_t* folder) {
  const DWORD attributes = Sys::GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Error numbers of the kind-23 record for a folder that is there but refused.
DWORD RefusalError(const FolderAtUse& judged) {
  switch (judged.refusal) {
    case FolderRefusal::Link:
      return ERROR_CANT_ACCESS_FILE;
    case FolderRefusal::NotAFolder:
      return ERROR_ALREADY_EXISTS;  // what making a folder where a file is answers
    case FolderRefusal::OthersCanChange:
      return ERROR_ACCESS_DENIED;
    default:
      return judged.error;
  }
}

bool Failed(const wchar_t* folder, const FolderAtUse& judged) {
  const DWORD error = RefusalError(judged);
  if (judged.refusal != FolderRefusal::CannotMake)
    Diag::Line(L"Folder %s refused: %s: %s", folder, judged.where, FolderRefusalText(judged.refusal));
  wchar_t text[kCopyPathChars + 64];
  FormatToBufferF(text, kCopyPathChars + 64, L"LFCreateDirectory( %s ), errNum %d", folder, static_cast<int>(error));
  LogAddRecord(kLogKindFolderFailed, text, error, true);
  SetLastError(error);
  return false;
}

}  // namespace

bool LFCreateDirectory(const wchar_t* folder, DWORD logKind) {
  return LFCreateDirectory(folder, logKind, logKind == kLogKindParentFolder ? FolderRole::Above : FolderRole::Holds);
}

bool LFCreateDirectory(const wchar_t* folder, DWORD logKind, FolderRole role) {
  if (!folder || !*folder) return false;
  // "C:" alone would name the drive's current folder: the folder above C:\Quellsafe is the root.
  if (folder[1] == L':' && folder[2] == L'\0') {
    const wchar_t root[4] = {folder[0], L':', L'\\', L'\0'};
    return LFCreateDirectory(root, logKind, role);
  }
  const int length = lstrlenW(folder);
  if (length >= kCopyPathChars) return false;
  // Judged on the folder opened at this moment, whether it was there before or appears while it is made: the
  // elevated setup is about to put files into it.
  FolderAtUse judged;
  if (FindLinkOnPath(folder, judged.where)) {
    judged.refusal = FolderRefusal::Link;
    return Failed(folder, judged);
  }
  if (Sys::GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES) {  // a folder, or a file in its place
    judged = JudgeExistingFolder(folder, role);
    return judged.refusal == FolderRefusal::None || Failed(folder, judged);
  }
  // The install folder, the shared folders and the folders above them hold what the elevated uninstaller later
  // runs and loads: they do not take the access list of the folder above, which may let users write.
  const bool installPlace = logKind == kLogKindFolderCreated || logKind == kLogKindParentFolder;
  // (NT 4 cannot pass entries on with the calls used here: its folders keep what they inherit.)
  LogFileSecurity protectedFolder(true);
  LPSECURITY_ATTRIBUTES security = installPlace ? protectedFolder.Attributes() : nullptr;
  // Recorded before it is made, so that a setup stopped in between leaves nothing the log does not name; a folder
  // above it that has to be made too is recorded (and made) before it in turn.
  LogAddRecord(logKind, folder, 0, true);
  judged = MakeOrOpenFolder(folder, security, role);
  if (judged.refusal == FolderRefusal::CannotMake && judged.error == ERROR_PATH_NOT_FOUND) {
    wchar_t parent[kCopyPathChars];
    lstrcpyW(parent, folder);
    // A trailing backslash names the same folder; the parent is above it.
    int cut = length;
    while (cut > 0 && parent[cut - 1] == L'\\') --cut;
    while (cut > 0 && parent[cut - 1] != L'\\') --cut;
    if (cut <= 1) return false;
    parent[cut - 1] = L'\0';
    if (!LFCreateDirectory(parent, logKind, FolderRole::Above)) return false;
    judged = MakeOrOpenFolder(folder, security, role);
  }
  if (judged.refusal != FolderRefusal::None) return Failed(folder, judged);
  return true;
}
