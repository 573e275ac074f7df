// Private to the rasterizer: the two steps of a span filler's group that
// x86-64 does its own way with SSE2, beside the generic bodies of the same
// name in span_fill.h, which are the reference these must match; and the
// table reads and write of the AVX2 groups, which run only where the
// processor has AVX2 (Rasterizer::avx2).
#pragma once
#include <cstdint>

#include "engine/raster/raster_internal.h"
#include "engine/raster/span_lanes.h"

namespace tessalo {

namespace raster_span::sse2 {

// Column and row bits of perspective texels. SSE2 multiplies lanes 0 and 2
// into 64 bits; lanes 1 and 3 are moved down for a second multiply. Only
// the low 32 bits of each product count, so the masks keep them and the
// odd ones move back up.
template <bool kFlatZ>
inline Lanes PerspectiveBits(Lanes z, Lanes u, Lanes v, uint32_t uMask, uint32_t vMask) {
  typedef unsigned long long Pairs __attribute__((vector_size(16)));
  typedef int Ints __attribute__((vector_size(16)));
  const Pairs uMaskEven = Pairs{uMask, uMask};
  const Pairs vMaskEven = Pairs{vMask, vMask};
  const Ints zEven = reinterpret_cast<Ints>(z);
  const Ints zOdd = kFlatZ ? zEven : reinterpret_cast<Ints>(reinterpret_cast<Pairs>(z) >> 32);
  const Lanes a = ArithmeticShift(u, 13), b = ArithmeticShift(v, 7);
  const Pairs even = (__builtin_ia32_pmuludq128(zEven, reinterpret_cast<Ints>(a)) & uMaskEven) |
                     (__builtin_ia32_pmuludq128(zEven, reinterpret_cast<Ints>(b)) & vMaskEven);
  const Pairs odd =
      (__builtin_ia32_pmuludq128(zOdd, reinterpret_cast<Ints>(reinterpret_cast<Pairs>(a) >> 32)) &
       uMaskEven) |
      (__builtin_ia32_pmuludq128(zOdd, reinterpret_cast<Ints>(reinterpret_cast<Pairs>(b) >> 32)) &
       vMaskEven);
  return reinterpret_cast<Lanes>(even | (odd << 32));
}

// A full (or keyed) write of the group at q (16-byte aligned), the depth
// test done again in a fixed order: without a third operand the compiler
// would copy the stored words for each use instead of reading them from
// memory. at and pass are the generic form's and not needed here.
template <bool kKeyed>
inline void StoreWritten(uint32_t* q, Lanes /*at*/, Lanes /*pass*/, Lanes nd, Lanes low,
                         Lanes index, uint32_t inverseDepthMask) {
  Lanes t, x;
  if constexpr (kKeyed) {
    Lanes keep = reinterpret_cast<Lanes>(index == 0);
    asm("movdqa %[c], %[t]\n\tpxor %[q], %[t]\n\tpcmpgtd %[nd], %[t]\n\t"
        "pandn %[t], %[k]\n\t"
        "movdqa %[nd], %[x]\n\tpandn %[m], %[x]\n\tpxor %[low], %[x]\n\t"
        "pxor %[q], %[x]\n\tpand %[k], %[x]\n\tpxor %[q], %[x]\n\tmovdqa %[x], %[q]"
        : [q] "+m"(*reinterpret_cast<AlignedLanes*>(q)), [t] "=&x"(t), [x] "=&x"(x),
          [k] "+x"(keep)
        : [c] "x"(Splat(0x7FFFFFFFu)), [nd] "x"(nd), [m] "x"(Splat(inverseDepthMask)),
          [low] "x"(low));
  } else {
    (void)index;
    asm("movdqa %[c], %[t]\n\tpxor %[q], %[t]\n\tpcmpgtd %[nd], %[t]\n\t"
        "movdqa %[nd], %[x]\n\tpandn %[m], %[x]\n\tpxor %[low], %[x]\n\t"
        "pxor %[q], %[x]\n\tpand %[t], %[x]\n\tpxor %[q], %[x]\n\tmovdqa %[x], %[q]"
        : [q] "+m"(*reinterpret_cast<AlignedLanes*>(q)), [t] "=&x"(t), [x] "=&x"(x)
        : [c] "x"(Splat(0x7FFFFFFFu)), [nd] "x"(nd), [m] "x"(Splat(inverseDepthMask)),
          [low] "x"(low));
  }
}

}  // namespace raster_span::sse2

namespace raster_span::avx2 {

// Four equal lanes of a constant, for the instructions below to read as a
// memory operand: the compiler would build them from a general register
// (three instructions) in every block that uses them, which short spans pay
// for every span.
template <uint32_t kValue>
struct Uniform {
  alignas(16) static constexpr uint32_t kLanes[4] = {kValue, kValue, kValue, kValue};
};

// A 32-bit word of memory in all four lanes, in one instruction (the
// compiler reads it into a general register and spreads it in two more).
template <typename Word>
inline Lanes Broadcast(const Word& word) {
  static_assert(sizeof(Word) == 4);
  Lanes out;
  asm("vpbroadcastd %1, %0" : "=x"(out) : "m"(word));
  return out;
}

// x ^ 0x7FFFFFFF in every lane: ~(x ^ 2^31), the depth as the groups keep it.
inline Lanes FlipComplement(Lanes x) {
  Lanes out;
  asm("vpxor %[c], %[x], %[o]" : [o] "=x"(out) : [x] "x"(x), [c] "m"(Uniform<0x7FFFFFFFu>::kLanes));
  return out;
}

// The shade bits of a pixel word from shade accumulators, one in each lane:
// ShadeBits (span_fill.h) for each lane.
inline Lanes ShadeFieldBits(Lanes shade) {
  Lanes out;
  asm("vpsrad $7, %[s], %[o]\n\tvpand %[m], %[o], %[o]"
      : [o] "=x"(out)
      : [s] "x"(shade), [m] "m"(Uniform<kShadeFieldMask>::kLanes));
  return out;
}

// The reciprocal table indexes of a group's 13-bit inverse depths,
// ~(nd >> 16) & 0x1FFF (nd as FillGroups keeps it), one in each lane.
inline Lanes DepthIndexes(Lanes nd) {
  Lanes out;
  asm("vpsrld $16, %[nd], %[o]\n\tvpandn %[m], %[o], %[o]"
      : [o] "=x"(out)
      : [nd] "x"(nd), [m] "m"(Uniform<0x1FFFu>::kLanes));
  return out;
}

// The four lanes of the AVX2 groups' table reads: each entry is read from
// memory straight into its lane (vpinsrd, vpinsrb), which saves the moves
// through general registers. No gather instruction: on processors that
// microcode it (measured here on an AMD EPYC: the wall took 6.5 times as
// long) it costs more time than it saves instructions. Written out as
// instructions so that they build inside functions compiled for AVX2 only
// (the callers check the processor first). a0 .. a3 index lanes 0 .. 3.
inline Lanes ReadWords(const uint32_t* table, uint64_t a0, uint64_t a1, uint64_t a2,
                       uint64_t a3) {
  Lanes out;
  asm("vmovd (%[t],%[a0],4), %[o]\n\t"
      "vpinsrd $1, (%[t],%[a1],4), %[o], %[o]\n\t"
      "vpinsrd $2, (%[t],%[a2],4), %[o], %[o]\n\t"
      "vpinsrd $3, (%[t],%[a3],4), %[o], %[o]"
      : [o] "=x"(out)
      : [t] "r"(table), [a0] "r"(a0), [a1] "r"(a1), [a2] "r"(a2), [a3] "r"(a3), "m"(*table));
  return out;
}

// Texels (bytes) as the low byte of each lane, the rest of the lane 0.
inline Lanes ReadTexels(const uint8_t* texels, uint64_t a0, uint64_t a1, uint64_t a2,
                        uint64_t a3) {
  Lanes out;
  asm("vpxor %[o], %[o], %[o]\n\t"
      "vpinsrb $0, (%[t],%[a0]), %[o], %[o]\n\t"
      "vpinsrb $4, (%[t],%[a1]), %[o], %[o]\n\t"
      "vpinsrb $8, (%[t],%[a2]), %[o], %[o]\n\t"
      "vpinsrb $12, (%[t],%[a3]), %[o], %[o]"
      : [o] "=&x"(out)
      : [t] "r"(texels), [a0] "r"(a0), [a1] "r"(a1), [a2] "r"(a2), [a3] "r"(a3), "m"(*texels));
  return out;
}

// A full (or keyed) write of the group at q (any address): the depth test
// as in the SSE2 form, then the stored and the new words blended by it.
template <bool kKeyed, uint32_t kInverseDepthMask>
inline void StoreWritten(uint32_t* q, Lanes nd, Lanes low, Lanes index) {
  Lanes at, pass, word;
  if constexpr (kKeyed) {
    const Lanes keep = reinterpret_cast<Lanes>(index == 0);
    asm("vmovdqu %[q], %[a]\n\tvpxor %[c], %[a], %[p]\n\tvpcmpgtd %[nd], %[p], %[p]\n\t"
        "vpandn %[p], %[k], %[p]\n\t"
        "vpandn %[m], %[nd], %[w]\n\tvpxor %[low], %[w], %[w]\n\t"
        "vpblendvb %[p], %[w], %[a], %[w]\n\tvmovdqu %[w], %[q]"
        : [q] "+m"(*reinterpret_cast<Lanes*>(q)), [a] "=&x"(at), [p] "=&x"(pass),
          [w] "=&x"(word)
        : [c] "m"(Uniform<0x7FFFFFFFu>::kLanes), [nd] "x"(nd),
          [m] "m"(Uniform<kInverseDepthMask>::kLanes), [low] "x"(low), [k] "x"(keep));
  } else {
    (void)index;
    asm("vmovdqu %[q], %[a]\n\tvpxor %[c], %[a], %[p]\n\tvpcmpgtd %[nd], %[p], %[p]\n\t"
        "vpandn %[m], %[nd], %[w]\n\tvpxor %[low], %[w], %[w]\n\t"
        "vpblendvb %[p], %[w], %[a], %[w]\n\tvmovdqu %[w], %[q]"
        : [q] "+m"(*reinterpret_cast<Lanes*>(q)), [a] "=&x"(at), [p] "=&x"(pass),
          [w] "=&x"(word)
        : [c] "m"(Uniform<0x7FFFFFFFu>::kLanes), [nd] "x"(nd),
          [m] "m"(Uniform<kInverseDepthMask>::kLanes), [low] "x"(low));
  }
}

}  // namespace raster_span::avx2

}  // namespace tessalo
