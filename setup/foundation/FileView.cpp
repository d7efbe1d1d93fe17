/*
 * Reads a file through a read-only window that can be moved along it. Open acquires the file
 * handle, its size and a mapping object, then maps the window at offset 0; MapWindowAt later
 * changes only the offset and maps again. Both go through MapView, which relies on the offset
 * being a multiple of the allocation granularity and clips the window at the end of the file.
 */
#include "FileView.h"

#include "TextLayer.h"

namespace {

DWORD AllocationGranularity() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwAllocationGranularity ? info.dwAllocationGranularity : 65536;
}

}  // namespace

// With a granularity of 65536, 100000 bytes become 2 granules (131072 bytes), and a single byte
// also gets 2 because of the minimum.
cFileView::cFileView(DWORD windowBytes) : granularity_(AllocationGranularity()) {
  const ULONGLONG granules = (static_cast<ULONGLONG>(windowBytes) + granularity_ - 1) / granularity_;
  windowBytes_ = static_cast<DWORD>((granules < 2 ? 2 : granules) * granularity_);
}

cFileView::~cFileView() { Close(); }

bool cFileView::Open(const wchar_t* path, bool readWrite) {
  Close();
  lastError_ = 0;
  if (!path || !*path) {
    lastError_ = ERROR_INVALID_NAME;
    return false;
  }
  const DWORD access = readWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const DWORD disposition = readWrite ? OPEN_ALWAYS : OPEN_EXISTING;
  file_.Reset(Sys::CreateFileW(path, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) {
    lastError_ = GetLastError();
    return false;
  }
  DWORD high = 0;
  const DWORD low = GetFileSize(file_.Get(), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    lastError_ = GetLastError();
    Close();
    return false;
  }
  fileSize_ = (static_cast<ULONGLONG>(high) << 32) | low;
  // An empty file cannot be mapped; it is simply a file without bytes.
  if (fileSize_ > 0) {
    mapping_.Reset(CreateFileMappingW(file_.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping_) {
      lastError_ = GetLastError();
      Close();
      return false;
    }
  }
  windowOffset_ = 0;
  if (!MapView()) {
    Close();
    return false;
  }
  return true;
}

// Leaves lastError_ alone, because Open closes after a failure and the caller still has to read
// the reason.
void cFileView::Close() {
  view_.Reset();
  mapping_.Reset();
  file_.Reset();
  fileSize_ = 0;
  windowOffset_ = 0;
  windowSize_ = 0;
}

bool cFileView::MapView() {
  view_.Reset();
  windowSize_ = 0;
  if (!file_) return false;
  if (windowOffset_ >= fileSize_) return true;  // nothing left to map: an empty window
  const ULONGLONG left = fileSize_ - windowOffset_;
  const DWORD size = left < windowBytes_ ? static_cast<DWORD>(left) : windowBytes_;
  const void* view = MapViewOfFile(mapping_.Get(), FILE_MAP_READ, static_cast<DWORD>(windowOffset_ >> 32),
                                   static_cast<DWORD>(windowOffset_), size);
  if (!view) {
    lastError_ = GetLastError();
    return false;
  }
  view_.Reset(view);
  windowSize_ = size;
  return true;
}

bool cFileView::MapWindowAt(ULONGLONG offset) {
  if (offset > fileSize_) offset = fileSize_;
  // Windows maps only at multiples of the granularity: with 65536, offset 70000 gives a window
  // from 65536, so the wanted byte lies 4464 bytes into Data().
  windowOffset_ = offset - offset % granularity_;
  return MapView();
}
