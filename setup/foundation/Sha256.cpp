/*
 * Computes SHA-256 over data that arrives in pieces of any size. Update collects bytes until a
 * 64-byte block is full and passes full blocks to the block function picked in the constructor,
 * which folds them into the running state. Final pads the last block through Update itself and
 * writes the state out as the digest. Between calls fewer than 64 bytes are pending.
 */
#include "Sha256.h"

#include "Sha256Blocks.h"

const DWORD kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

namespace {

// bits must be from 1 to 31, since a shift by 32 is undefined. RotateRight(1, 7) gives 0x02000000.
inline DWORD RotateRight(DWORD value, int bits) { return (value >> bits) | (value << (32 - bits)); }

void PortableBlock(DWORD (&state)[8], const BYTE* block) {
  DWORD w[64];
  // The message words are big-endian: bytes 61 62 63 80 become 0x61626380, whatever the
  // processor's own order.
  for (int i = 0; i < 16; ++i)
    w[i] = (static_cast<DWORD>(block[4 * i]) << 24) | (static_cast<DWORD>(block[4 * i + 1]) << 16) |
           (static_cast<DWORD>(block[4 * i + 2]) << 8) | block[4 * i + 3];
  // Each later word draws on words 2, 7, 15 and 16 places back, so the schedule has to be filled
  // in ascending order.
  for (int i = 16; i < 64; ++i) {
    const DWORD s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const DWORD s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  DWORD a = state[0], b = state[1], c = state[2], d = state[3];
  DWORD e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const DWORD t1 = h + (RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25)) + ((e & f) ^ (~e & g)) +
                     kSha256RoundConstants[i] + w[i];
    const DWORD t2 = (RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The shift runs from h down to a, so each variable is read before it is overwritten; t1 and
    // t2 were taken from the old values.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The block's result is added to the state it started from, modulo 2^32, which chains the blocks
  // together.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

}  // namespace

void Sha256BlocksPortable(DWORD (&state)[8], const BYTE* data, size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) PortableBlock(state, data);
}

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      blocks_(ShaInstructionsAvailable() ? Sha256BlocksWithShaInstructions : Sha256BlocksPortable) {}

void Sha256::Update(const void* data, size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  totalBytes_ += size;
  // Older bytes come first: a started block is filled up before new data is hashed. With 60
  // pending and 10 arriving, 4 complete the block and 6 are left over.
  if (pendingSize_ > 0) {
    const size_t take = size < 64 - pendingSize_ ? size : 64 - pendingSize_;
    CopyMemory(pending_ + pendingSize_, bytes, take);
    pendingSize_ += take;
    bytes += take;
    size -= take;
    if (pendingSize_ < 64) return;
    blocks_(state_, pending_, 1);
    pendingSize_ = 0;
  }
  const size_t whole = size / 64;
  // Whole blocks are hashed straight from the caller's buffer, without a copy through pending_.
  if (whole > 0) blocks_(state_, bytes, whole);
  bytes += whole * 64;
  size -= whole * 64;
  CopyMemory(pending_, bytes, size);
  pendingSize_ = size;
}

void Sha256::Final(BYTE (&digest)[kSha256Bytes]) {
  // Taken before the padding, because Update counts the padding bytes in totalBytes_ as well.
  const ULONGLONG bits = totalBytes_ * 8;
  const BYTE one = 0x80;
  // Padding is 0x80, then zeros up to byte 56, then the 8-byte bit count, big-endian. A 3-byte
  // message gets 52 zeros and the count 24. With 60 bytes pending there is no room for the count,
  // so the zeros run through the end of that block and on to byte 56 of another.
  Update(&one, 1);
  const BYTE zero = 0;
  while (pendingSize_ != 56) Update(&zero, 1);
  BYTE length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<BYTE>(bits >> (56 - 8 * i));
  Update(length, 8);
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = static_cast<BYTE>(state_[i] >> 24);
    digest[4 * i + 1] = static_cast<BYTE>(state_[i] >> 16);
    digest[4 * i + 2] = static_cast<BYTE>(state_[i] >> 8);
    digest[4 * i + 3] = static_cast<BYTE>(state_[i]);
  }
}

void Sha256Hex(const BYTE (&digest)[kSha256Bytes], wchar_t (&hex)[2 * kSha256Bytes + 1]) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  for (int i = 0; i < kSha256Bytes; ++i) {
    // The high half comes first: 0xA7 gives "a7".
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 0xF];
  }
  hex[2 * kSha256Bytes] = L'\0';
}
