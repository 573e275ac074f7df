// Inverse MTF-1 and the inverse block-sorting transform.
#include "resources/sortz_transform.h"

// MTF-1: a rank r >= 2 moves its value to position 1, not 0; a rank 1 moves
// its value to the front only when the previous rank was not 0.
void SortzInverseMtf(SortzState& state, uint8_t* bytes, uint32_t count) {
  uint32_t* table = state.mtf;
  for (uint32_t i = 0; i < 256; ++i) table[i] = i;
  uint32_t previousNonZero = 0;
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t r = bytes[n];
    const uint32_t v = table[r];
    bytes[n] = static_cast<uint8_t>(v);
    if (r >= 2) {
      for (uint32_t k = r; k > 1; --k) table[k] = table[k - 1];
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
  for (uint32_t c = 0; c < 256; ++c) next[c] = 0;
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
