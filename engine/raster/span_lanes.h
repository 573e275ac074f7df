// Private to the rasterizer: the four-pixel lanes that the span fillers'
// groups work in, and the helpers that fill and read them. Plain
// compiler vectors, so that any processor with a vector unit runs them.
#pragma once
#include <cstdint>

namespace tessalo {

namespace raster_span {

// Four pixels at a time in the compiler's generic vectors (SSE2, NEON, or
// plain registers where there are none). Every lane steps exactly as the
// single-pixel loop does, so the output is the same; only the bookkeeping is
// shared. The aligned(4) type lets a group start at any pixel.
#if defined(__SSE2__) || defined(__ARM_NEON)
constexpr bool kVectorUnit = true;
#else
constexpr bool kVectorUnit = false;  // lanes would be emulated: pixel by pixel is faster
#endif
typedef uint32_t Lanes __attribute__((vector_size(16), aligned(4)));
typedef int32_t SignedLanes __attribute__((vector_size(16), aligned(4)));

inline Lanes Splat(uint32_t x) { return Lanes{x, x, x, x}; }
inline Lanes Ramp(uint32_t start, uint32_t step) {
  return Lanes{start, start + step, start + 2 * step, start + 3 * step};
}

typedef uint16_t HalfLanes __attribute__((vector_size(16), aligned(4)));
// The half holding the low 16 bits of lane i is 2 i + kLowHalf.
constexpr int kLowHalf = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;

template <typename Table>
inline Lanes Gather(const Table* table, Lanes at) {
  return Lanes{table[at[0]], table[at[1]], table[at[2]], table[at[3]]};
}
// The same for indexes below 65536, read as halves (one extraction each).
template <typename Table>
inline Lanes GatherSmall(const Table* table, Lanes at) {
  HalfLanes half = reinterpret_cast<HalfLanes>(at);
  return Lanes{table[half[kLowHalf]], table[half[2 + kLowHalf]], table[half[4 + kLowHalf]],
               table[half[6 + kLowHalf]]};
}
// Texels by indexes below 65536, put together as halves.
// kHigh: the indexes are the upper halves of the lanes instead.
template <bool kHigh = false>
inline Lanes GatherTexels(const uint8_t* texels, Lanes at) {
  HalfLanes half = reinterpret_cast<HalfLanes>(at);
  constexpr int kAt = kHigh ? 1 - kLowHalf : kLowHalf;
  HalfLanes out = {};
  out[kLowHalf] = texels[half[kAt]];
  out[2 + kLowHalf] = texels[half[2 + kAt]];
  out[4 + kLowHalf] = texels[half[4 + kAt]];
  out[6 + kLowHalf] = texels[half[6 + kAt]];
  return reinterpret_cast<Lanes>(out);
}
inline Lanes ArithmeticShift(Lanes x, int shift) {
  return reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(x) >> shift);
}

// Groups of four pixels from an address that is a multiple of 16 bytes, so
// that the stored words can be read straight from memory by each operation.
typedef uint32_t AlignedLanes __attribute__((vector_size(16), aligned(16)));
// A group's stored words as read by groups that must start on such an
// address (kAligned) or may start anywhere (AVX instructions take memory
// operands at any address).
template <bool kAligned>
struct GroupWords {
  typedef AlignedLanes Type;
};
template <>
struct GroupWords<false> {
  typedef Lanes Type;
};

}  // namespace raster_span

}  // namespace tessalo
