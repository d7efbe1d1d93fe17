#include "Sha256Pipeline.h"

#include <new>

Sha256Pipeline::~Sha256Pipeline() {
  if (running_) Finish();
}

bool Sha256Pipeline::Start() {
  for (Chunk& chunk : chunks_) {
    chunk.bytes.reset(new (std::nothrow) BYTE[kChunkBytes]);
    chunk.filled.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    chunk.hashed.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!chunk.bytes || !chunk.filled || !chunk.hashed) return false;
  }
  thread_.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
  if (!thread_) return false;
  running_ = true;
  current_ = 0;
  return true;
}

DWORD WINAPI Sha256Pipeline::Run(void* parameter) {
  Sha256Pipeline& pipeline = *static_cast<Sha256Pipeline*>(parameter);
  for (int index = 0;; index ^= 1) {
    Chunk& chunk = pipeline.chunks_[index];
    WaitForSingleObject(chunk.filled.Get(), INFINITE);
    pipeline.hash_.Update(chunk.bytes.get(), chunk.used);
    const bool last = chunk.last;
    SetEvent(chunk.hashed.Get());
    if (last) return 0;
  }
}

void Sha256Pipeline::Submit() {
  chunks_[current_].handedOver = true;
  SetEvent(chunks_[current_].filled.Get());
  current_ ^= 1;
  Chunk& next = chunks_[current_];
  if (next.handedOver) {
    WaitForSingleObject(next.hashed.Get(), INFINITE);
    next.handedOver = false;
  }
  next.used = 0;
}

void Sha256Pipeline::Finish() {
  chunks_[current_].last = true;
  SetEvent(chunks_[current_].filled.Get());
  WaitForSingleObject(thread_.Get(), INFINITE);
  thread_.Reset();
  running_ = false;
}

void Sha256Pipeline::Update(const BYTE* data, size_t size) {
  if (!running_ && (inlineOnly_ || inlineBytes_ + size <= kInlineBytes)) {
    hash_.Update(data, size);
    inlineBytes_ += size;
    return;
  }
  if (!running_ && !Start()) {
    inlineOnly_ = true;
    hash_.Update(data, size);
    return;
  }
  while (size > 0) {
    Chunk& chunk = chunks_[current_];
    const size_t room = kChunkBytes - chunk.used;
    const size_t taken = size < room ? size : room;
    CopyMemory(chunk.bytes.get() + chunk.used, data, taken);
    chunk.used += static_cast<DWORD>(taken);
    data += taken;
    size -= taken;
    if (chunk.used == kChunkBytes) Submit();
  }
}

void Sha256Pipeline::Final(BYTE (&digest)[kSha256Bytes]) {
  if (running_) Finish();
  hash_.Final(digest);
}
