// The portrait copy of the present with AVX2, taken when the processor has it
// (the rasterizer's own test, at the context's creation). Its reference is
// CopyLinearPairs (present.cpp): the equality test holds every way against it.
// The pixels are put together as in the SSE2 way; what AVX2 adds is the test
// of a whole 16-word block in a few instructions (the background of most
// frames), and one 32-byte store of its 16 pixels.
#pragma once
#include <immintrin.h>  // compiler intrinsics, no library code

#include <cstdint>

#include "engine/render/present_paths.h"
#include "engine/render/present_sse2.h"

namespace tessalo {

namespace present_avx2 {

__attribute__((target("avx2"))) inline void CopyLinearAvx2(const uint16_t* shadeTable,
                                                           uint32_t* backBuffer,
                                                           uint16_t* frameBuffer,
                                                           uint32_t countAndClear) {
  const uint32_t blocks = countAndClear >> 16;
  const uint32_t clear = countAndClear & 0xFFFF;
  const __m256i clearWords = _mm256_set1_epi32(int32_t(clear));
  const __m256i clearPixels = _mm256_set1_epi16(int16_t(shadeTable[clear & kShadeIndexMask]));
  const __m128i mask = _mm_set1_epi32(int32_t(kShadeIndexMask));
  __m256i* in = reinterpret_cast<__m256i*>(backBuffer);
  __m256i* out = reinterpret_cast<__m256i*>(frameBuffer);
  __m256i* const end = out + blocks;
  // One 16-pixel block per turn. A block that nothing drew into since the
  // last present still holds the clear word in all 16 words: its pixels are
  // the clear colour's, and its words need no clearing. Its first word alone
  // turns most drawn blocks away before the whole block is compared.
  while (out != end) {
    const __m256i a = _mm256_loadu_si256(in), b = _mm256_loadu_si256(in + 1);
    const __m256i differ =
        _mm256_or_si256(_mm256_xor_si256(a, clearWords), _mm256_xor_si256(b, clearWords));
    if (*reinterpret_cast<const uint32_t*>(in) == clear && _mm256_testz_si256(differ, differ)) {
      _mm256_storeu_si256(out, clearPixels);
    } else {
      _mm256_storeu_si256(in, clearWords);
      _mm256_storeu_si256(in + 1, clearWords);
      const __m128i low = present_sse2::ShadeEightSse2(shadeTable, _mm256_castsi256_si128(a),
                                                       _mm256_extracti128_si256(a, 1), mask);
      const __m128i high = present_sse2::ShadeEightSse2(shadeTable, _mm256_castsi256_si128(b),
                                                        _mm256_extracti128_si256(b, 1), mask);
      _mm256_storeu_si256(out, _mm256_setr_m128i(low, high));
    }
    in += 2;
    ++out;
  }
}

}  // namespace present_avx2

}  // namespace tessalo
