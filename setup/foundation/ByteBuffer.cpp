/*
 * Collects appended bytes in one heap block that grows by doubling and is freed on destruction.
 */
#include "ByteBuffer.h"

namespace {
constexpr size_t kMaxBytes = 0x7FFFFFFF;
}

ByteBuffer::~ByteBuffer() {
  if (data_) HeapFree(GetProcessHeap(), 0, data_);
}

bool ByteBuffer::Append(const void* bytes, size_t size) {
  if (size == 0) return true;
  // Subtracting keeps the check from wrapping, since size_ never exceeds kMaxBytes.
  if (!bytes || size > kMaxBytes - size_) return false;
  if (size_ + size > capacity_) {
    // With 1000 bytes held, appending 2000 doubles 1024 to 4096.
    size_t capacity = capacity_ ? capacity_ : 1024;
    while (capacity < size_ + size) capacity = capacity > kMaxBytes / 2 ? kMaxBytes : capacity * 2;
    void* grown = data_ ? HeapReAlloc(GetProcessHeap(), 0, data_, capacity) : HeapAlloc(GetProcessHeap(), 0, capacity);
    // A failed HeapReAlloc leaves the old block valid, so data_ still owns it.
    if (!grown) return false;
    data_ = static_cast<BYTE*>(grown);
    capacity_ = capacity;
  }
  CopyMemory(data_ + size_, bytes, size);
  size_ += size;
  return true;
}
