// Our SHA-256 against the published test vectors (FIPS 180-4 examples and NIST's byte-oriented vectors).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "foundation/Sha256.h"
#include "foundation/Sha256Blocks.h"
#include "foundation/Sha256Pipeline.h"

namespace {

std::wstring HexOf(const std::string& data, size_t chunk) {
  Sha256 hash;
  for (size_t at = 0; at < data.size(); at += chunk) hash.Update(data.data() + at, std::min(chunk, data.size() - at));
  BYTE digest[kSha256Bytes];
  hash.Final(digest);
  wchar_t hex[2 * kSha256Bytes + 1];
  Sha256Hex(digest, hex);
  return hex;
}

}  // namespace

TEST(Sha256, PublishedVectors) {
  const struct {
    std::string message;
    const wchar_t* digest;
  } vectors[] = {
      {"", L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 448 bits: the padding needs a block of its own.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       L"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       L"cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), L"cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // NIST byte-oriented short messages.
      {"\xd3", L"28969cdfa74a12c82f3bad960b0b000aca2ac329deea5c2328ebc6f2ba9802c1"},
      {"\x11\xaf", L"5ca7133fa735326081558ac312c620eeca9970d1e70a4b95533d956f072d1f98"},
  };
  for (const auto& v : vectors) {
    // Whole, and fed in pieces that straddle the 64-byte blocks.
    for (const size_t chunk : {v.message.size() + 1, size_t{1}, size_t{63}, size_t{65}}) {
      if (v.message.size() > 1000 && chunk == 1) continue;
      EXPECT_EQ(HexOf(v.message, chunk), v.digest) << v.message.size() << " bytes in pieces of " << chunk;
    }
  }
}

namespace {

struct BlockComparison {
  std::string data;
  size_t blocks;
  DWORD portable[8];
  DWORD withInstructions[8];
};

// On a thread of its own, as the distribution check hashes: a new thread's stack is only 4-byte aligned.
DWORD WINAPI CompareBlocks(void* parameter) {
  auto* c = static_cast<BlockComparison*>(parameter);
  Sha256BlocksPortable(c->portable, reinterpret_cast<const BYTE*>(c->data.data()), c->blocks);
  Sha256BlocksWithShaInstructions(c->withInstructions, reinterpret_cast<const BYTE*>(c->data.data()), c->blocks);
  return 0;
}

}  // namespace

// Where the processor has SHA instructions, the block function that uses them and the portable one agree on every
// state and block (the vectors above only reach the one this machine picks).
TEST(Sha256, ShaInstructionsAgreeWithThePortableBlocks) {
  if (!ShaInstructionsAvailable()) GTEST_SKIP() << "no SHA instructions here";
  std::string data(64 * 37, '\0');
  DWORD seed = 12345;
  for (char& byte : data) byte = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  for (const size_t blocks : {size_t{1}, size_t{2}, size_t{37}}) {
    BlockComparison c{data, blocks, {}, {}};
    const DWORD initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    for (int i = 0; i < 8; ++i) c.portable[i] = c.withInstructions[i] = initial[i] ^ static_cast<DWORD>(blocks);
    const HANDLE thread = CreateThread(nullptr, 0, CompareBlocks, &c, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.withInstructions[i], c.portable[i]) << blocks << " blocks, word " << i;
  }
}

// The pipeline hashes on its thread what it is handed, in the order handed: the same digest as the plain hash for
// streams below, at and beyond the part hashed in the caller's thread and across its chunks, however they are cut.
TEST(Sha256, ThePipelineGivesThePlainDigest) {
  std::string data(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  for (size_t length : {size_t{0}, size_t{100}, size_t{1024 * 1024}, size_t{1024 * 1024 + 1}, data.size()}) {
    for (size_t piece : {size_t{8192}, size_t{65537}, size_t{3 * 1024 * 1024}}) {
      SCOPED_TRACE(testing::Message() << length << " bytes in pieces of " << piece);
      BYTE expected[kSha256Bytes], actual[kSha256Bytes];
      Sha256 plain;
      plain.Update(data.data(), length);
      plain.Final(expected);
      Sha256Pipeline pipeline;
      for (size_t at = 0; at < length; at += piece)
        pipeline.Update(reinterpret_cast<const BYTE*>(data.data()) + at, length - at < piece ? length - at : piece);
      pipeline.Final(actual);
      EXPECT_EQ(memcmp(expected, actual, kSha256Bytes), 0);
    }
  }
  // A copy that stops half-way never asks for the digest: the pipeline still ends its thread.
  Sha256Pipeline stopped;
  stopped.Update(reinterpret_cast<const BYTE*>(data.data()), data.size());
}
