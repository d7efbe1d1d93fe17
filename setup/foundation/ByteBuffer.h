#pragma once
// A growable block of bytes on the process heap. Growing reports failure instead of throwing.
#include <windows.h>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Appends size bytes. False when memory runs out or the buffer would pass 2 GB; nothing changes then.
  bool Append(const void* bytes, size_t size);
  // Drops bytes from the end.
  void Shrink(size_t size) { size_ = size < size_ ? size : size_; }
  void Clear() { size_ = 0; }

  const BYTE* Data() const { return data_; }
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

 private:
  BYTE* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
