// Inverse MTF-1 and the inverse block-sorting transform.
#include "resources/sortz_transform.h"

#include "runtime/standard.h"

// MTF-1: a rank r >= 2 moves its value to position 1, not 0; a rank 1 moves
// its value to the front only when the previous rank was not 0.
namespace {

// Spelled out byte by byte so that the compiler makes one unaligned load or
// store of each.
uint64_t Load64(const uint8_t* p) {
  return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
         uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40 | uint64_t(p[6]) << 48 |
         uint64_t(p[7]) << 56;
}
void Store64(uint8_t* p, uint64_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
  p[4] = static_cast<uint8_t>(v >> 32);
  p[5] = static_cast<uint8_t>(v >> 40);
  p[6] = static_cast<uint8_t>(v >> 48);
  p[7] = static_cast<uint8_t>(v >> 56);
}

// Moves table[1..r-1] up by one place, eight entries at a time from the top;
// the last few move inside one word under a mask (no byte loop, which the
// compiler would turn into a library call).
void ShiftUp(uint8_t* table, uint32_t r) {
  uint32_t top = r;  // the highest position still to receive its lower neighbour
  while (top >= 9) {
    Store64(table + top - 7, Load64(table + top - 8));
    top -= 8;
  }
  if (top >= 2) {
    // The word holds positions 1..8; positions 2..top take their lower
    // neighbour, the others stay.
    const uint64_t word = Load64(table + 1);
    const uint64_t moved = (~uint64_t(0) >> (64 - 8 * top)) & ~uint64_t(0xFF);
    Store64(table + 1, (word & ~moved) | ((word << 8) & moved));
  }
}

}  // namespace

void SortzInverseMtf(SortzState& state, uint8_t* bytes, uint32_t count) {
  uint8_t* table = state.mtf;
  for (uint32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  uint32_t previousNonZero = 0;
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t r = bytes[n];
    const uint8_t v = table[r];
    bytes[n] = v;
    if (r >= 2) {
      ShiftUp(table, r);
      table[1] = v;
      previousNonZero = 1;
    } else if (r == 1) {
      if (previousNonZero) {
        table[1] = table[0];
        table[0] = v;
      }
      previousNonZero = 1;
    } else {
      previousNonZero = 0;
    }
  }
}

// Each word holds its byte in the top 8 bits and, below, the position its
// successor-in-reverse occupies: start[c] plus the number of earlier visits
// that met c, visiting 0..primary-1, primary+1..count-1 and primary last.
void SortzInverseBlockTransform(SortzState& state, uint8_t* bytes, uint32_t count,
                                uint32_t primary, uint32_t* words) {
  uint32_t* next = state.counts;
  MemSet(next, 0, 256 * sizeof(uint32_t));
  for (uint32_t i = 0; i < count; ++i) ++next[bytes[i]];
  uint32_t sum = 0;
  for (uint32_t c = 0; c < 256; ++c) {
    const uint32_t n = next[c];
    next[c] = sum;
    sum += n;
  }
  for (uint32_t i = 0; i < primary; ++i) {
    const uint32_t c = bytes[i];
    words[i] = c << 24 | next[c]++;
  }
  for (uint32_t i = primary + 1; i < count; ++i) {
    const uint32_t c = bytes[i];
    words[i] = c << 24 | next[c]++;
  }
  words[primary] = uint32_t(bytes[primary]) << 24 | next[bytes[primary]]++;

  uint32_t p = primary;
  for (uint32_t pos = count; pos-- > 0;) {
    const uint32_t w = words[p];
    bytes[pos] = static_cast<uint8_t>(w >> 24);
    p = w & 0xFFFFFF;
  }
}
