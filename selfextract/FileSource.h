#pragma once
// The container's bytes read from an open file (the single file itself), held open against writers meanwhile.
#include <windows.h>

#include "../setup/foundation/Handles.h"
#include "ContainerReader.h"

class FileSource : public ContainerSource {
 public:
  // Opens the file for reading; others may read it but not change it while it is open.
  bool Open(const wchar_t* path, DWORD* error);
  ULONGLONG Size() const override { return size_; }
  bool Read(ULONGLONG offset, void* buffer, DWORD bytes) override;

 private:
  UniqueHandle file_;
  ULONGLONG size_ = 0;
};
