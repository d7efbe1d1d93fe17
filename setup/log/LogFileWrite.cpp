#include "LogFileWrite.h"

#include <cwchar>

#include "../foundation/ByteBuffer.h"
#include "../foundation/FormatW.h"
#include "../foundation/Handles.h"
#include "../foundation/TextLayer.h"
#include "../platform/LogFileSecurity.h"
#include "UIFileV2.h"

namespace {

constexpr DWORD kWriteChunkBytes = 1024 * 1024;

// Writes all bytes; the write limit of the test seam makes it stop part way like a full disk.
bool WriteAll(HANDLE file, const BYTE* data, size_t size) {
  const LONGLONG limit = ActiveUninstallLogSeams().failWriteAfterBytes;
  size_t done = 0;
  while (done < size) {
    DWORD chunk = size - done < kWriteChunkBytes ? static_cast<DWORD>(size - done) : kWriteChunkBytes;
    const bool limited = limit >= 0 && static_cast<LONGLONG>(done + chunk) > limit;
    if (limited) chunk = static_cast<LONGLONG>(done) < limit ? static_cast<DWORD>(limit - done) : 0;
    DWORD written = 0;
    if (chunk > 0 && (!WriteFile(file, data + done, chunk, &written, nullptr) || written != chunk)) return false;
    done += chunk;
    if (limited) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
  }
  return true;
}

}  // namespace

bool LogTemporaryPath(const wchar_t* logPath, wchar_t (&temporary)[MAX_PATH]) {
  const size_t length = wcsnlen(logPath, MAX_PATH);
  if (length + 4 >= MAX_PATH) return false;
  wmemcpy(temporary, logPath, length);
  wmemcpy(temporary + length, L".new", 5);
  return true;
}

bool WriteLogFile(const wchar_t* path, const BYTE* data, size_t size) {
  wchar_t folder[MAX_PATH];
  lstrcpynW(folder, path, MAX_PATH);
  wchar_t* slash = wcsrchr(folder, L'\\');
  if (wchar_t* other = wcsrchr(folder, L'/'); other && (!slash || other > slash)) slash = other;
  if (slash) {
    slash[1] = L'\0';
  } else {
    FormatToBufferF(folder, MAX_PATH, L".");
  }
  LogFileSecurity security;
  if (security.Missing()) return false;
  // The new contents go to "<log>.new", so that what a write stopped midway leaves is known by name and goes with
  // the log (LogTemporaryPath); a path too long for that takes a name of the folder's choosing.
  wchar_t temporary[MAX_PATH] = {};
  if (!LogTemporaryPath(path, temporary) && !Sys::GetTempFileNameW(folder, L"ulg", 0, temporary)) return false;
  // A file under the name (left by a write that was stopped, or made by GetTempFileName with the folder's access)
  // is made again with the log's own; one that cannot be deleted, or that someone slips in under the name in
  // between, makes the write fail.
  Sys::DeleteFileW(temporary);
  bool written;
  {
    UniqueHandle file(Sys::CreateFileW(temporary, GENERIC_WRITE, 0, security.Attributes(), CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    written = file && WriteAll(file.Get(), data, size) && FlushFileBuffers(file.Get());
  }
  bool placed = written && Sys::MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  // The 95/98/Me family replaces by deleting the old log first; should the rename then fail, a copy is
  // the last way to get the complete new log in place.
  if (written && !placed && Sys::IsNarrowPlatform() && Sys::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
    placed = Sys::CopyFileW(temporary, path, FALSE) != FALSE;
  if (Sys::GetFileAttributesW(temporary) != INVALID_FILE_ATTRIBUTES) Sys::DeleteFileW(temporary);
  return placed;
}

bool CopyLogFile(const wchar_t* from, const wchar_t* to) {
  UniqueHandle source(
      Sys::CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!source) return false;
  ByteBuffer contents;
  BYTE block[16384];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source.Get(), block, sizeof block, &got, nullptr)) return false;
    if (got == 0) break;
    if (!contents.Append(block, got)) return false;
  }
  return WriteLogFile(to, contents.Data(), contents.Size());
}
