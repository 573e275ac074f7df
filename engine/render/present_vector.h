// The portrait copy of the present eight pixels at a time in the compiler's
// generic vectors, the way for NEON. Its reference is CopyLinearPairs
// (present.cpp): the equality test holds every way against it.
#pragma once
#include <cstdint>

#include "engine/render/present_paths.h"

namespace tessalo {

namespace present_vector {

// Two loads and two clearing stores of four words, the eight indexes masked at
// once and read back as halves, one 16-byte write of eight screen pixels.
// Vector element i sits at the i-th position in memory on either byte
// order, so the pixels land where the pair path puts them.
typedef uint32_t PresentWords __attribute__((vector_size(16), aligned(4), may_alias));
typedef uint16_t PresentHalves __attribute__((vector_size(16), aligned(4), may_alias));
constexpr int kLowHalfOfWord = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;

inline void CopyLinearVector(const uint16_t* shadeTable, uint32_t* backBuffer,
                             uint16_t* frameBuffer, uint32_t countAndClear) {
  const uint32_t clear = countAndClear & 0xFFFF;
  const uint32_t blocks = countAndClear >> 16;
  const PresentWords clearWords = {clear, clear, clear, clear};
  const PresentWords mask = {kShadeIndexMask, kShadeIndexMask, kShadeIndexMask, kShadeIndexMask};
  PresentWords* in = reinterpret_cast<PresentWords*>(backBuffer);
  PresentHalves* out = reinterpret_cast<PresentHalves*>(frameBuffer);
  PresentHalves* const end = out + blocks * 2;
  constexpr int L = kLowHalfOfWord;
  const uint16_t clearShade = shadeTable[clear & kShadeIndexMask];
  const PresentHalves clearPixels = {clearShade, clearShade, clearShade, clearShade,
                                     clearShade, clearShade, clearShade, clearShade};
  // Eight words per turn. Eight words that nothing drew into since the last
  // present still hold the clear word: their pixels are the clear colour's
  // and they need no clearing. The first word alone turns most drawn groups
  // away.
  while (out != end) {
    const PresentWords w0 = in[0], w1 = in[1];
    const PresentWords differ = (w0 ^ clearWords) | (w1 ^ clearWords);
    if (w0[0] == clear && (differ[0] | differ[1] | differ[2] | differ[3]) == 0) {
      *out = clearPixels;
    } else {
      const PresentHalves a = reinterpret_cast<PresentHalves>(w0 & mask);
      const PresentHalves b = reinterpret_cast<PresentHalves>(w1 & mask);
      in[0] = clearWords;
      in[1] = clearWords;
      *out = PresentHalves{shadeTable[a[L]],     shadeTable[a[2 + L]], shadeTable[a[4 + L]],
                           shadeTable[a[6 + L]], shadeTable[b[L]],     shadeTable[b[2 + L]],
                           shadeTable[b[4 + L]], shadeTable[b[6 + L]]};
    }
    in += 2;
    ++out;
  }
}

}  // namespace present_vector

}  // namespace tessalo
