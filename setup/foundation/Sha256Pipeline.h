#pragma once
// SHA-256 of a long stream on a thread of its own: the caller hands over what it read and goes on reading and
// writing while the blocks are hashed, so that a large file costs the longer of its copy and its hash, not both.
// The first megabyte is hashed in the caller's thread: a small file starts no thread. Where no thread can be
// started, everything is hashed in the caller's thread.
#include <windows.h>

#include <memory>

#include "Handles.h"
#include "Sha256.h"

class Sha256Pipeline {
 public:
  Sha256Pipeline() = default;
  // Waits for the thread when Final was not reached (a copy that stopped).
  ~Sha256Pipeline();
  Sha256Pipeline(const Sha256Pipeline&) = delete;
  Sha256Pipeline& operator=(const Sha256Pipeline&) = delete;

  void Update(const BYTE* data, size_t size);
  // The digest of everything handed over; the object is spent afterwards.
  void Final(BYTE (&digest)[kSha256Bytes]);

 private:
  static constexpr DWORD kChunkBytes = 1024 * 1024;
  static constexpr ULONGLONG kInlineBytes = 1024 * 1024;

  struct Chunk {
    std::unique_ptr<BYTE[]> bytes;
    DWORD used = 0;
    bool last = false;     // the thread ends after this chunk
    bool handedOver = false;  // the thread has it (the caller's view)
    UniqueHandle filled;   // set by the caller: the thread may hash the chunk
    UniqueHandle hashed;   // set by the thread: the caller may fill the chunk again
  };

  bool Start();
  // Hands the current chunk to the thread and waits until the other one is free.
  void Submit();
  // Hands over the last chunk and waits for the thread to end.
  void Finish();
  static DWORD WINAPI Run(void* pipeline);

  Sha256 hash_;  // the caller's alone until Start, then the thread's until Finish
  Chunk chunks_[2];
  int current_ = 0;
  bool running_ = false;
  bool inlineOnly_ = false;
  ULONGLONG inlineBytes_ = 0;
  UniqueHandle thread_;
};
