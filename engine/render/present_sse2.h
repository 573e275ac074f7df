// The portrait copy of the present in SSE2 itself, the way on x86. Its
// reference is CopyLinearPairs (present.cpp): the equality test holds every
// way against it.
#pragma once
#include <emmintrin.h>  // compiler intrinsics, no library code

#include <cstdint>

#include "engine/render/present_paths.h"

namespace tessalo {

namespace present_sse2 {

// Each group of four pixels is put together
// in one register, the first pixel moved in and the other three inserted
// straight from the table, which saves the shuffles of the generic form.
inline void CopyEightSse2(const uint16_t* shadeTable, __m128i* in, __m128i* out, __m128i mask,
                          __m128i clearWords) {
  const __m128i a = _mm_and_si128(_mm_loadu_si128(in), mask);
  const __m128i b = _mm_and_si128(_mm_loadu_si128(in + 1), mask);
  _mm_storeu_si128(in, clearWords);
  _mm_storeu_si128(in + 1, clearWords);
  __m128i low = _mm_cvtsi32_si128(shadeTable[_mm_extract_epi16(a, 0)]);
  __m128i high = _mm_cvtsi32_si128(shadeTable[_mm_extract_epi16(b, 0)]);
  low = _mm_insert_epi16(low, shadeTable[_mm_extract_epi16(a, 2)], 1);
  high = _mm_insert_epi16(high, shadeTable[_mm_extract_epi16(b, 2)], 1);
  low = _mm_insert_epi16(low, shadeTable[_mm_extract_epi16(a, 4)], 2);
  high = _mm_insert_epi16(high, shadeTable[_mm_extract_epi16(b, 4)], 2);
  low = _mm_insert_epi16(low, shadeTable[_mm_extract_epi16(a, 6)], 3);
  high = _mm_insert_epi16(high, shadeTable[_mm_extract_epi16(b, 6)], 3);
  _mm_storeu_si128(out, _mm_unpacklo_epi64(low, high));
}

inline void CopyLinearSse2(const uint16_t* shadeTable, uint32_t* backBuffer,
                           uint16_t* frameBuffer, uint32_t countAndClear) {
  const uint32_t blocks = countAndClear >> 16;
  const __m128i clearWords = _mm_set1_epi32(int32_t(countAndClear & 0xFFFF));
  const __m128i mask = _mm_set1_epi32(int32_t(kShadeIndexMask));
  __m128i* in = reinterpret_cast<__m128i*>(backBuffer);
  __m128i* out = reinterpret_cast<__m128i*>(frameBuffer);
  __m128i* const end = out + blocks * 2;
  // One 16-pixel block per turn, as two groups of eight.
  while (out != end) {
    CopyEightSse2(shadeTable, in, out, mask, clearWords);
    CopyEightSse2(shadeTable, in + 2, out + 1, mask, clearWords);
    in += 4;
    out += 2;
  }
}

}  // namespace present_sse2

}  // namespace tessalo
