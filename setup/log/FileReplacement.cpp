#include "FileReplacement.h"

#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../platform/FileMoves.h"
#include "../foundation/LongPath.h"

const wchar_t kReplacementSuffix[] = L".qsnew";
const wchar_t kReplacedFileSuffix[] = L".qsold";

namespace {

constexpr wchar_t kSideNameSuffix[] = L"_toBeDeleted";
constexpr DWORD kSequentialFileFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
constexpr DWORD kHidingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

bool WithSuffix(const wchar_t* path, const wchar_t* suffix, WString* out) {
  *out = WString(path);
  return out->Append(suffix);
}

bool Exists(const wchar_t* path) { return Sys::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The copied bytes reach the disk before the file takes the old one's name.
bool FlushFile(const wchar_t* path) {
  UniqueHandle file(LongPath::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  return file.Valid() && FlushFileBuffers(file.Get());
}

// 95/98/Me have no rename that replaces: the old file moves aside, the new one takes its name, the old one goes. A
// stop between the first two moves leaves the old file as "<name>.qsold" and nothing under the name; the next copy
// of the file (or the uninstaller) moves it back first.
bool ReplaceOnNarrowPlatform(const wchar_t* temp, const wchar_t* destination) {
  WString side;
  if (!WithSuffix(destination, kReplacedFileSuffix, &side)) return false;
  Sys::DeleteFileW(side.c_str());
  if (!Sys::MoveFileExW(destination, side.c_str(), 0)) return false;
  if (!Sys::MoveFileExW(temp, destination, 0)) {
    Sys::MoveFileExW(side.c_str(), destination, 0);
    return false;
  }
  Sys::DeleteFileW(side.c_str());
  return true;
}

// In use by a program that lets others rename it: the running file moves aside (deleted at the next restart) and
// the new one takes its name.
bool ReplaceByMovingAside(const wchar_t* temp, const wchar_t* destination) {
  WString side;
  if (!WithSuffix(destination, kSideNameSuffix, &side)) return false;
  LongPath::DeleteFileW(side.c_str());
  if (!MoveFileWithFallback(destination, side.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
  if (!MoveFileWithFallback(temp, destination, MOVEFILE_WRITE_THROUGH)) {
    MoveFileWithFallback(side.c_str(), destination, 0);
    return false;
  }
  MoveFileWithFallback(side.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return true;
}

}  // namespace

HANDLE CreateReplacementFile(const wchar_t* destination, WString* temp) {
  if (!WithSuffix(destination, kReplacementSuffix, temp)) return INVALID_HANDLE_VALUE;
  LongPath::DeleteFileW(temp->c_str());
  // Made new, never opened over something already there; without security attributes of its own it takes its
  // folder's, as the file it replaces did.
  return LongPath::CreateFileW(temp->c_str(), GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, kSequentialFileFlags);
}

ReplacementCommit CommitReplacement(const wchar_t* temp, const wchar_t* destination, DWORD existingAttributes) {
  const bool hidden = existingAttributes != INVALID_FILE_ATTRIBUTES && (existingAttributes & kHidingAttributes);
  if (hidden) LongPath::SetFileAttributesW(destination, existingAttributes & ~kHidingAttributes);
  if (Sys::IsNarrowPlatform()) {
    if (ReplaceOnNarrowPlatform(temp, destination)) return ReplacementCommit::Replaced;
  } else {
    // One step, written through: after it the name holds the whole new file, before it the whole old one.
    if (LongPath::MoveFileExW(temp, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return ReplacementCommit::Replaced;
    }
    if (ReplaceByMovingAside(temp, destination)) return ReplacementCommit::MovedAside;
  }
  if (hidden) LongPath::SetFileAttributesW(destination, existingAttributes);
  return ReplacementCommit::InUse;
}

bool ReplaceWithCopy(const wchar_t* source, const wchar_t* destination) {
  WString temp;
  if (!WithSuffix(destination, kReplacementSuffix, &temp)) return false;
  LongPath::DeleteFileW(temp.c_str());
  if (!Sys::CopyFileW(source, temp.c_str(), TRUE) || !FlushFile(temp.c_str())) {
    LongPath::DeleteFileW(temp.c_str());
    return false;
  }
  if (!Exists(destination)) {
    if (Sys::MoveFileExW(temp.c_str(), destination, 0)) return true;
  } else if (CommitReplacement(temp.c_str(), destination, Sys::GetFileAttributesW(destination)) !=
             ReplacementCommit::InUse) {
    return true;
  }
  LongPath::DeleteFileW(temp.c_str());
  return false;
}

void RemoveReplacementLeftovers(const wchar_t* destination) {
  WString path;
  if (Sys::IsNarrowPlatform() && WithSuffix(destination, kReplacedFileSuffix, &path) && Exists(path.c_str())) {
    if (Exists(destination) || !Sys::MoveFileExW(path.c_str(), destination, 0)) Sys::DeleteFileW(path.c_str());
  }
  if (WithSuffix(destination, kReplacementSuffix, &path)) LongPath::DeleteFileW(path.c_str());
}
