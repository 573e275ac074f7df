// Bit input and the 16-bit arithmetic decoder shared by both Sortz stages.
// Bits are taken from each byte least significant first; past the end of its
// bytes the input yields zero bits for ever (running out is not an error).
#pragma once
#include <cstdint>

struct SortzBitInput {
  const uint8_t* position;
  const uint8_t* end;
  uint32_t bits;  // the current byte's unread bits above a marker bit
};

inline void SortzBitInputStart(SortzBitInput& in, const uint8_t* bytes, uint32_t count) {
  in.position = bytes;
  in.end = bytes + count;
  in.bits = 1;  // marker alone: the next bit reads a new byte
}

inline uint32_t SortzNextBit(SortzBitInput& in) {
  if (in.bits == 1) in.bits = (in.position < in.end ? *in.position++ : 0u) | 0x100u;
  const uint32_t bit = in.bits & 1u;
  in.bits >>= 1;
  return bit;
}

struct SortzArithDecoder {
  uint32_t low;
  uint32_t high;
  uint32_t value;
  SortzBitInput in;
};

inline void SortzArithStart(SortzArithDecoder& d, const uint8_t* bytes, uint32_t count) {
  SortzBitInputStart(d.in, bytes, count);
  d.low = 0;
  d.high = 0xFFFF;
  d.value = 0;
  for (int i = 0; i < 16; ++i) d.value = 2 * d.value + SortzNextBit(d.in);
}

// The point inside [0, total) that the coded value designates.
inline uint32_t SortzArithTarget(const SortzArithDecoder& d, uint32_t total) {
  const uint32_t range = d.high - d.low + 1;
  return ((d.value - d.low + 1) * total - 1) / range;
}

// Narrows the interval to [lower, upper) of total and renormalises.
inline void SortzArithConsume(SortzArithDecoder& d, uint32_t lower, uint32_t upper,
                              uint32_t total) {
  const uint32_t range = d.high - d.low + 1;
  // An interval reaching the top keeps high, one starting at 0 keeps low:
  // the usual case for the most and the least frequent symbol, and a
  // division saved each time.
  if (upper != total) d.high = d.low + (range * upper) / total - 1;
  if (lower != 0) d.low = d.low + (range * lower) / total;
  for (;;) {
    if (d.high < 0x8000) {
      // shift only
    } else if (d.low >= 0x8000) {
      d.low -= 0x8000;
      d.high -= 0x8000;
      d.value -= 0x8000;
    } else if (d.low >= 0x4000 && d.high < 0xC000) {
      d.low -= 0x4000;
      d.high -= 0x4000;
      d.value -= 0x4000;
    } else {
      break;
    }
    d.low = 2 * d.low;
    d.high = 2 * d.high + 1;
    d.value = 2 * d.value + SortzNextBit(d.in);
  }
}
