#pragma once
// A file opened and mapped into memory for reading. A file larger than the window is mapped one
// window at a time; the window can be moved along the file.
#include <windows.h>

#include "Handles.h"

class cFileView {
 public:
  // Window size used when none is given. Small enough for any 32-bit address space.
  static constexpr DWORD kDefaultWindowBytes = 4u * 1024 * 1024;

  // windowBytes is rounded up to the allocation granularity and is at least two granules, so that
  // a window moved to the granule holding the reading position always reaches further.
  explicit cFileView(DWORD windowBytes = kDefaultWindowBytes);
  ~cFileView();
  cFileView(const cFileView&) = delete;
  cFileView& operator=(const cFileView&) = delete;

  // Opens the file and maps its first window. readWrite opens for reading and writing and creates a
  // missing file (OPEN_ALWAYS); otherwise an existing file is opened for reading. Others may read
  // the file meanwhile. The mapping itself is always read-only: nothing is written through it.
  bool Open(const wchar_t* path, bool readWrite);
  void Close();

  // Maps the current window of the file (slot 0).
  virtual bool MapView();
  // Moves the window to begin at offset (rounded down to the allocation granularity) and maps it.
  bool MapWindowAt(ULONGLONG offset);

  bool IsOpen() const { return file_.Valid(); }
  HANDLE FileHandle() const { return file_.Get(); }
  ULONGLONG FileSize() const { return fileSize_; }
  // The mapped window: its bytes, their count and where they lie in the file. An empty file or an
  // unmapped window has no bytes (Data() is nullptr).
  const BYTE* Data() const { return static_cast<const BYTE*>(view_.Get()); }
  DWORD DataSize() const { return view_.Valid() ? windowSize_ : 0; }
  ULONGLONG WindowOffset() const { return windowOffset_; }
  bool WindowReachesEnd() const { return windowOffset_ + DataSize() >= fileSize_; }
  // The system error of the last failed Open or MapView.
  DWORD LastError() const { return lastError_; }

 private:
  UniqueHandle file_;
  UniqueHandle mapping_;
  UniqueMappedView view_;
  ULONGLONG fileSize_ = 0;
  ULONGLONG windowOffset_ = 0;
  DWORD windowSize_ = 0;
  DWORD windowBytes_;
  DWORD granularity_;
  DWORD lastError_ = 0;
};
