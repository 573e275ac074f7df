// The 16-bit arithmetic decoder shared by both Sortz stages, with its input.
// Bits are taken from each byte least significant first; past the end of its
// bytes the input yields zero bits for ever (running out is not an error).
#pragma once
#include <cstdint>

namespace tessalo {

// Each byte bit-reversed, so that the input can be kept as one word with the
// next bit at the top and taken several bits at a time.
struct SortzBitReversal {
  uint8_t value[256];
};

constexpr SortzBitReversal SortzMakeBitReversal() {
  SortzBitReversal r = {};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t v = 0;
    for (int i = 0; i < 8; ++i) v |= ((b >> i) & 1u) << (7 - i);
    r.value[b] = static_cast<uint8_t>(v);
  }
  return r;
}

inline constexpr SortzBitReversal kSortzBitReversal = SortzMakeBitReversal();

// The interval is kept as low and its width (high - low + 1), and the coded
// value as its distance from low (value - low): those are what a decode
// reads, the subtractions of renormalisation leave both as they are, and a
// shift doubles them, the offset taking the next bit. The offset (below the
// width, so 16 bits) sits at the top of one 64-bit word with the next input
// bits below it, so that a shift by s moves s input bits into the offset in
// one step. Below the valid input bits sits a single marker bit (then only
// zeros), so the word itself tells how many input bits it holds: no count
// takes a register in the decoding loops, and a shift needs no count update.
struct SortzArithDecoder {
  uint32_t low;
  uint32_t range;    // high - low + 1
  uint64_t value;    // offset (value - low) in bits 63..48; the next input bits from bit 47
                     // down, then the marker bit
  const uint8_t* position;
  const uint8_t* end;
};

constexpr int kSortzOffsetShift = 48;

inline uint32_t SortzArithOffset(const SortzArithDecoder& d) {
  return static_cast<uint32_t>(d.value >> kSortzOffsetShift);
}

inline uint32_t SortzArithHigh(const SortzArithDecoder& d) { return d.low + d.range - 1; }
inline uint32_t SortzArithValue(const SortzArithDecoder& d) { return d.low + SortzArithOffset(d); }

// Makes at least 16 input bits available (a shift takes at most 16). With the
// marker at bit k there are 47 - k valid bits, at least 16 exactly when the
// marker lies in the low 32 bits, that is when they are not all zero.
inline void SortzArithRefill(SortzArithDecoder& d) {
  if (static_cast<uint32_t>(d.value) != 0) return;
  // Here the marker lies in the high word (bits 32..47).
  const uint32_t high = static_cast<uint32_t>(d.value >> 32);
  const uint32_t marker = 32 + static_cast<uint32_t>(__builtin_ctz(high));
  uint32_t count = 47 - marker;  // at most 15 here
  d.value ^= uint64_t(1) << marker;
  if (d.end - d.position >= 4) {
    const uint8_t* p = d.position;
    const uint64_t next = uint64_t(kSortzBitReversal.value[p[0]]) << 24 |
                          uint64_t(kSortzBitReversal.value[p[1]]) << 16 |
                          uint64_t(kSortzBitReversal.value[p[2]]) << 8 |
                          uint64_t(kSortzBitReversal.value[p[3]]);
    d.value |= (next << 1 | 1u) << (15 - count);
    d.position += 4;
    return;
  }
  while (count < 16) {
    const uint64_t next = d.position < d.end ? kSortzBitReversal.value[*d.position++] : 0u;
    d.value |= next << (40 - count);
    count += 8;
  }
  d.value |= uint64_t(1) << (47 - count);
}

inline void SortzArithStart(SortzArithDecoder& d, const uint8_t* bytes, uint32_t count) {
  d.position = bytes;
  d.end = bytes + count;
  d.low = 0;
  d.range = 0x10000;
  // The first 16 input bits are the offset.
  d.value = uint64_t(1) << 47;  // the marker alone: no input bits yet
  SortzArithRefill(d);
  d.value <<= 16;
}

// Exact division by a small total through a table of rounded-up
// reciprocals: for n < 2^26 and d <= 512, n / d = (n x ceil(2^35 / d)) >> 35
// (the error term stays below 1 / d). Dividends here are range x bound with
// bound <= total, so at most 2^16 x 512 = 2^25. Larger totals divide
// directly.
constexpr uint32_t kSortzReciprocalLimit = 512;
constexpr int kSortzReciprocalShift = 35;

struct SortzReciprocals {
  uint64_t value[kSortzReciprocalLimit + 1];
};

constexpr SortzReciprocals SortzMakeReciprocals() {
  SortzReciprocals r = {};
  for (uint32_t d = 1; d <= kSortzReciprocalLimit; ++d) {
    r.value[d] = ((uint64_t(1) << kSortzReciprocalShift) + d - 1) / d;
  }
  return r;
}

inline constexpr SortzReciprocals kSortzReciprocals = SortzMakeReciprocals();

inline uint32_t SortzDivide(uint32_t n, uint32_t total) {
  if (total <= kSortzReciprocalLimit) {
    return static_cast<uint32_t>((uint64_t(n) * kSortzReciprocals.value[total]) >>
                                 kSortzReciprocalShift);
  }
  return n / total;
}

// Where the coded value points inside [0, total): the point is
// target = scaled / range, and target >= bound exactly when
// bound x range <= scaled, which needs no division.
struct SortzArithPoint {
  uint32_t scaled;
  uint32_t range;
};

inline SortzArithPoint SortzArithLocate(const SortzArithDecoder& d, uint32_t total) {
  return {(SortzArithOffset(d) + 1) * total - 1, d.range};
}

// The same point as one past scaled: bound x range < above exactly when the
// point reaches bound (what the letter loops compare, one subtraction less).
inline uint32_t SortzArithAbove(const SortzArithDecoder& d, uint32_t total) {
  return (SortzArithOffset(d) + 1) * total;
}

inline bool SortzArithReaches(const SortzArithPoint& p, uint32_t bound) {
  return bound * p.range <= p.scaled;
}

// The interval becomes [low + lower, low + lower + width), then renormalises.
__attribute__((always_inline)) inline void SortzArithSet(SortzArithDecoder& d, uint32_t lower,
                                                         uint32_t width) {
  d.low = d.low + lower;
  d.range = width;
  d.value -= uint64_t(lower) << kSortzOffsetShift;
  // Renormalise. One step at a time this would be: while the top bits of
  // low and high agree, drop them (shift, the value taking the next bit);
  // then, while low is 01... and high is 10..., take 0x4000 off all three
  // and shift. After those second steps the first kind cannot recur, so
  // both kinds together are one shift by s bits: low keeps its 15 bits
  // below the shifted-out ones, the range doubles s times, and the offset
  // takes s bits. A range above half the register's span already straddles
  // the middle (low below 0x8000, high at or above it) and is too wide for
  // the middle half, so it needs no shift at all.
  //
  // The shift follows from the range but for one step: the steps stop once
  // the range exceeds 0x4000 (a range of at most 0x4000 always fits a half
  // or the middle half) and never pass 0x8000, so s is the s0 that brings
  // the range into (0x4000, 0x8000], or s0 + 1. After s0 steps, low is the
  // old low's 15 bits below the shifted-out ones, high = low + range - 1,
  // and one more step is due exactly when high < 0x8000, or low >= 0x4000
  // and high < 0xC000: with range > 0x4000, exactly when high and
  // low + 0x4000 agree from bit 14 up.
  if (d.range > 0x8000) return;
  SortzArithRefill(d);
  const uint32_t s0 = static_cast<uint32_t>(__builtin_clz(2 * d.range - 1)) - 16;
  const uint32_t low = (d.low << s0) & 0x7FFF;
  const uint32_t range = d.range << s0;
  const uint32_t extra = uint32_t(((low + 0x4000) ^ (low + range - 1)) < 0x4000);
  d.low = (low << extra) & 0x7FFF;
  d.range = range << extra;
  d.value <<= s0 + extra;
}

// Narrows the interval to [lower, upper) of total and renormalises; the
// bounds come as range x lower and range x upper, the products a caller that
// located the point has at hand already. Always inline: it runs once per
// decoded symbol, and a call costs a tenth of its work.
__attribute__((always_inline)) inline void SortzArithNarrow(SortzArithDecoder& d,
                                                            uint32_t lowerTimesRange,
                                                            uint32_t upperTimesRange,
                                                            uint32_t total) {
  const uint32_t range = d.range;
  uint32_t lower, upper;
  if (total <= kSortzReciprocalLimit) {
    // Both ends by reciprocal, without tests (upper = total gives range).
    const uint64_t reciprocal = kSortzReciprocals.value[total];
    upper = static_cast<uint32_t>((upperTimesRange * reciprocal) >> kSortzReciprocalShift);
    lower = static_cast<uint32_t>((lowerTimesRange * reciprocal) >> kSortzReciprocalShift);
  } else {
    // An interval reaching the top keeps the range, one starting at 0 keeps low.
    upper = upperTimesRange != range * total ? upperTimesRange / total : range;
    lower = lowerTimesRange != 0 ? lowerTimesRange / total : 0;
  }
  SortzArithSet(d, lower, upper - lower);
}

// The same for an interval [lower, total) that reaches the top: the range
// keeps its top, only the lower end is divided.
__attribute__((always_inline)) inline void SortzArithNarrowTop(SortzArithDecoder& d,
                                                               uint32_t lowerTimesRange,
                                                               uint32_t total) {
  const uint32_t lower = SortzDivide(lowerTimesRange, total);
  SortzArithSet(d, lower, d.range - lower);
}

// The same for an interval [0, upper) that starts at the bottom: low and the
// offset stay, only the upper end is divided.
__attribute__((always_inline)) inline void SortzArithNarrowBottom(SortzArithDecoder& d,
                                                                  uint32_t upperTimesRange,
                                                                  uint32_t total) {
  SortzArithSet(d, 0, SortzDivide(upperTimesRange, total));
}

inline void SortzArithConsume(SortzArithDecoder& d, uint32_t lower, uint32_t upper,
                              uint32_t total) {
  SortzArithNarrow(d, d.range * lower, d.range * upper, total);
}

}  // namespace tessalo
