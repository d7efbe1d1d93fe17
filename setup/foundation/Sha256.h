#pragma once
// SHA-256 (FIPS 180-4), our own: the system's cryptographic provider knows it only from XP SP3 on, and the
// setup checks its distribution on every Windows it supports.
#include <windows.h>

constexpr int kSha256Bytes = 32;

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t size);
  // The digest; the object is spent afterwards.
  void Final(BYTE (&digest)[kSha256Bytes]);

 private:
  DWORD state_[8];
  void (*blocks_)(DWORD (&state)[8], const BYTE* data, size_t blocks);
  BYTE pending_[64];
  size_t pendingSize_ = 0;
  ULONGLONG totalBytes_ = 0;
};

// The digest as 64 lower-case hex digits and a terminating zero.
void Sha256Hex(const BYTE (&digest)[kSha256Bytes], wchar_t (&hex)[2 * kSha256Bytes + 1]);
