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
inline __m128i ShadeFourSse2(const uint16_t* shadeTable, __m128i words) {
  __m128i pixels = _mm_cvtsi32_si128(shadeTable[_mm_extract_epi16(words, 0)]);
  pixels = _mm_insert_epi16(pixels, shadeTable[_mm_extract_epi16(words, 2)], 1);
  pixels = _mm_insert_epi16(pixels, shadeTable[_mm_extract_epi16(words, 4)], 2);
  return _mm_insert_epi16(pixels, shadeTable[_mm_extract_epi16(words, 6)], 3);
}

inline __m128i ShadeEightSse2(const uint16_t* shadeTable, __m128i a, __m128i b, __m128i mask) {
  return _mm_unpacklo_epi64(ShadeFourSse2(shadeTable, _mm_and_si128(a, mask)),
                            ShadeFourSse2(shadeTable, _mm_and_si128(b, mask)));
}

inline void CopyLinearSse2(const uint16_t* shadeTable, uint32_t* backBuffer,
                           uint16_t* frameBuffer, uint32_t countAndClear) {
  const uint32_t blocks = countAndClear >> 16;
  const uint32_t clear = countAndClear & 0xFFFF;
  const __m128i clearWords = _mm_set1_epi32(int32_t(clear));
  const __m128i clearPixels = _mm_set1_epi16(int16_t(shadeTable[clear & kShadeIndexMask]));
  const __m128i mask = _mm_set1_epi32(int32_t(kShadeIndexMask));
  __m128i* in = reinterpret_cast<__m128i*>(backBuffer);
  __m128i* out = reinterpret_cast<__m128i*>(frameBuffer);
  __m128i* const end = out + blocks * 2;
  // One 16-pixel block per turn. A block that nothing drew into since the
  // last present still holds the clear word in all 16 words: its pixels are
  // the clear colour's, and its words need no clearing. Its first word alone
  // turns most drawn blocks away before the whole block is compared.
  while (out != end) {
    const __m128i w0 = _mm_loadu_si128(in), w1 = _mm_loadu_si128(in + 1);
    const __m128i w2 = _mm_loadu_si128(in + 2), w3 = _mm_loadu_si128(in + 3);
    if (static_cast<uint32_t>(_mm_cvtsi128_si32(w0)) == clear &&
        _mm_movemask_epi8(_mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi32(w0, clearWords), _mm_cmpeq_epi32(w1, clearWords)),
            _mm_and_si128(_mm_cmpeq_epi32(w2, clearWords), _mm_cmpeq_epi32(w3, clearWords)))) ==
            0xFFFF) {
      _mm_storeu_si128(out, clearPixels);
      _mm_storeu_si128(out + 1, clearPixels);
    } else {
      _mm_storeu_si128(in, clearWords);
      _mm_storeu_si128(in + 1, clearWords);
      _mm_storeu_si128(in + 2, clearWords);
      _mm_storeu_si128(in + 3, clearWords);
      _mm_storeu_si128(out, ShadeEightSse2(shadeTable, w0, w1, mask));
      _mm_storeu_si128(out + 1, ShadeEightSse2(shadeTable, w2, w3, mask));
    }
    in += 4;
    out += 2;
  }
}

}  // namespace present_sse2

}  // namespace tessalo
