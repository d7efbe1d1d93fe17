#include "Sha256Blocks.h"

#include <cpuid.h>
#include <immintrin.h>

#include "SystemLibrary.h"

namespace {

bool ProcessorHasShaInstructions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = (ecx & (1u << 9)) != 0;
  const bool sse41 = (ecx & (1u << 19)) != 0;
  if (!ssse3 || !sse41) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & (1u << 29)) != 0;
}

// The processor has SSE and the system keeps its registers across thread switches. Windows 95 has no
// IsProcessorFeaturePresent; there the portable code runs.
bool SystemKeepsSseRegisters() {
  using IsFeaturePresent = BOOL(WINAPI*)(DWORD);
  const auto isPresent = LibraryEntry<IsFeaturePresent>(GetModuleHandleW(L"kernel32.dll"), "IsProcessorFeaturePresent");
  return isPresent && isPresent(PF_XMMI_INSTRUCTIONS_AVAILABLE);
}

}  // namespace

bool ShaInstructionsAvailable() {
  static const bool available = ProcessorHasShaInstructions() && SystemKeepsSseRegisters();
  return available;
}

// Four rounds at a time: the instructions keep the state as ABEF and CDGH, and the message schedule in four
// registers, each refilled (sha256msg1, then sha256msg2) for the group four ahead. A 32-bit Windows thread's stack
// is only 4-byte aligned, and the compiler keeps SSE values on it with aligned moves: the function aligns it itself.
__attribute__((target("sha,sse4.1,ssse3"), force_align_arg_pointer)) void Sha256BlocksWithShaInstructions(DWORD (&state)[8],
                                                                                  const BYTE* data, size_t blocks) {
  const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abefBefore = abef;
    const __m128i cdghBefore = cdgh;
    __m128i schedule[4];
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      __m128i& current = schedule[group % 4];
      if (group < 4)
        current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byteOrder);
      __m128i words =
          _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kSha256RoundConstants[4 * group])));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
      if (group >= 3 && group < 15) {
        __m128i& next = schedule[(group + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(current, schedule[(group + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, current);
      }
      words = _mm_shuffle_epi32(words, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
      if (group >= 1 && group < 13) {
        __m128i& later = schedule[(group + 3) % 4];
        later = _mm_sha256msg1_epu32(later, current);
      }
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}
