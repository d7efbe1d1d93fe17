#include "FileSource.h"

#include "../setup/foundation/TextLayer.h"

bool FileSource::Open(const wchar_t* path, DWORD* error) {
  file_.Reset(Sys::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_) {
    *error = GetLastError();
    return false;
  }
  DWORD high = 0;
  const DWORD low = GetFileSize(file_.Get(), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    *error = GetLastError();
    file_.Reset();
    return false;
  }
  size_ = (static_cast<ULONGLONG>(high) << 32) | low;
  return true;
}

bool FileSource::Read(ULONGLONG offset, void* buffer, DWORD bytes) {
  if (!file_ || offset > size_ || bytes > size_ - offset) return false;
  LONG high = static_cast<LONG>(offset >> 32);
  if (SetFilePointer(file_.Get(), static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    return false;
  BYTE* out = static_cast<BYTE*>(buffer);
  while (bytes > 0) {
    DWORD read = 0;
    if (!ReadFile(file_.Get(), out, bytes, &read, nullptr) || read == 0) return false;
    out += read;
    bytes -= read;
  }
  return true;
}
