// Private to the rasterizer: the span fillers' inner loops as templates, one
// instantiation per filler and drawing mode, so that the edge walkers can
// pick the loop once per triangle and call it for every row without a mode
// test. FillColourSpan, FillAffineSpan and FillPerspectiveSpan wrap them.
#pragma once
#include <cstdint>

#include "engine/math/fixed_math.h"
#include "engine/raster/raster_internal.h"

namespace raster_span {

enum class Write { kFull, kKeyed, kBlend };
enum class Texel { kColour, kAffine, kPerspective };

// Accumulators of one span, kept unsigned so that stepping wraps freely.
struct SpanWalk {
  uint32_t* pixel;  // first pixel to write
  int32_t count;    // pixels to visit, at least 1
  uint32_t depth;   // inverse depth << 13
  uint32_t shade;   // intensity << 12
  uint32_t u;
  uint32_t v;
};

// Clips a span to columns 0..239: the end is clamped, a negative start
// advances the accumulators to column 0. y is a row of the screen.
inline SpanWalk StartSpanAt(const Rasterizer& r, int32_t y, int32_t x, int32_t xEnd,
                            uint32_t depth, uint32_t shade, uint32_t u, uint32_t v) {
  if (xEnd > kRowPixels) xEnd = kRowPixels;
  SpanWalk w;
  w.depth = depth;
  w.shade = shade;
  w.u = u;
  w.v = v;
  if (x < 0) {
    uint32_t skip = 0u - static_cast<uint32_t>(x);
    w.depth += skip * static_cast<uint32_t>(r.stepDepth);
    w.shade += skip * static_cast<uint32_t>(r.stepShade);
    w.u += skip * static_cast<uint32_t>(r.stepU);
    w.v += skip * static_cast<uint32_t>(r.stepV);
    x = 0;
  }
  w.count = xEnd - x;
  w.pixel = r.backBuffer + (y * kRowPixels + x);
  return w;
}

// The same from the Rasterizer's span record, whose end is clamped in the
// record itself.
inline SpanWalk StartSpan(Rasterizer& r) {
  if (r.spanXEnd > kRowPixels) r.spanXEnd = kRowPixels;
  SpanWalk w = StartSpanAt(r, r.spanY, r.spanXStart, r.spanXEnd, r.spanDepth,
                           static_cast<uint32_t>(r.spanShade), static_cast<uint32_t>(r.spanU),
                           static_cast<uint32_t>(r.spanV));
  // The walkers never pass a row off the screen; a direct caller that does
  // gets nothing written.
  if (static_cast<uint32_t>(r.spanY) >= static_cast<uint32_t>(kRows)) {
    w.count = 0;
    w.pixel = r.backBuffer;
  }
  return w;
}

inline uint32_t ShadeBits(uint32_t shade) {
  return static_cast<uint32_t>(static_cast<int32_t>(shade) >> 7) & kShadeFieldMask;
}
inline uint32_t ShadeBlendBits(uint32_t shade) {
  return static_cast<uint32_t>(static_cast<int32_t>(shade) >> 7) & kShadeBlendMask;
}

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

// kShaded: the shade steps across the span; otherwise its bits are the same
// for every pixel and are worked out once. kSmall: the texture has at most
// 65536 texels, so texel indexes fit in halves. kFlatZ: every pixel of the
// span has the same 13-bit inverse depth, so one z serves them all. p is
// 16-byte aligned.
template <Write W, Texel T, bool kShaded, bool kSmall, bool kFlatZ = false>
__attribute__((always_inline)) inline uint32_t* FillGroups(const Rasterizer& r, uint32_t* p,
                                                           int32_t groups, const SpanWalk& w,
                                                           uint32_t colour) {
  const uint32_t stepDepth = static_cast<uint32_t>(r.stepDepth);
  const uint32_t stepShade = static_cast<uint32_t>(r.stepShade);
  const uint32_t stepU = static_cast<uint32_t>(r.stepU);
  const uint32_t stepV = static_cast<uint32_t>(r.stepV);
  const uint8_t* texels = r.texPixels;
  const uint32_t* reciprocal = ReciprocalTable;
  // Small affine textures: u, v and their masks are kept 4 bits higher, so
  // that the texel index is the upper half of each lane and needs no shift.
  // Only the masked bits (at most bit 27) matter, and shifted sums wrap alike.
  constexpr int kUp = T == Texel::kAffine && kSmall ? 4 : 0;
  const Lanes uMask = Splat(r.texUMask << kUp), vMask = Splat(r.texVMask << kUp);
#if defined(__SSE2__) && defined(__x86_64__)
  typedef unsigned long long MaskPairs __attribute__((vector_size(16)));
  [[maybe_unused]] const MaskPairs uMaskEven = MaskPairs{r.texUMask, r.texUMask};
  [[maybe_unused]] const MaskPairs vMaskEven = MaskPairs{r.texVMask, r.texVMask};
#endif
  // The depth test compares unsigned. Vector units compare signed, so the
  // depth is kept complemented with its sign bit flipped (nd = ~(depth ^
  // 2^31), which steps by -step) and the stored word is taken the same way
  // (stored ^ 0x7FFFFFFF): the order reverses exactly, and the compare can
  // overwrite the stored side, which is needed only once.
  const uint32_t kFlip = 0x80000000u;
  const uint32_t shadeMask = W == Write::kBlend ? kShadeBlendMask : kShadeFieldMask;
  // ~nd & mask is the flipped depth's high half; the low word undoes the flip.
  const uint32_t undoFlip = T == Texel::kPerspective ? 0 : kFlip;
  [[maybe_unused]] const uint32_t inverseDepthMask =
      T == Texel::kPerspective ? 0x1FFF0000u : 0xFFFF0000u;
  const uint32_t lowIndex = W == Write::kBlend ? (colour & BlendMask) : colour;
  const uint32_t flatLow = (kShaded ? 0 : (ShadeBits(w.shade) & shadeMask)) |
                           (T == Texel::kColour ? lowIndex : 0) |
                           (W == Write::kBlend ? 0 : undoFlip);
  Lanes nd = ~Ramp(w.depth ^ kFlip, stepDepth);
  [[maybe_unused]] const Lanes flatZ =
      Splat(kFlatZ ? reciprocal[(w.depth >> 16) & 0x1FFF] : 0);
  Lanes shade = Ramp(w.shade, stepShade);
  Lanes u = Ramp(w.u << kUp, stepU << kUp), v = Ramp(w.v << kUp, stepV << kUp);
  const Lanes depthStep4 = Splat(4 * stepDepth), shadeStep4 = Splat(4 * stepShade);
  const Lanes uStep4 = Splat((4 * stepU) << kUp), vStep4 = Splat((4 * stepV) << kUp);
  auto group = [&](uint32_t * q) __attribute__((always_inline)) {
    const AlignedLanes& at = *reinterpret_cast<const AlignedLanes*>(q);
    Lanes pass = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(at ^ 0x7FFFFFFFu) >
                                         reinterpret_cast<SignedLanes>(nd));
    Lanes low = Splat(flatLow);
    Lanes index = Splat(0);
    if constexpr (T == Texel::kAffine) {
      if constexpr (kSmall) {
        index = GatherTexels<true>(texels, (u & uMask) | (v & vMask));
      } else {
        index = Gather(texels, ((u & uMask) | (v & vMask)) >> 12);
      }
    } else if constexpr (T == Texel::kPerspective) {
      Lanes z = kFlatZ ? flatZ : GatherSmall(reciprocal, ~(nd >> 16) & 0x1FFF);
#if defined(__SSE2__) && defined(__x86_64__)
      // SSE2 multiplies lanes 0 and 2 into 64 bits; lanes 1 and 3 are moved
      // down for a second multiply. Only the low 32 bits of each product
      // count, so the masks keep them and the odd ones move back up.
      typedef unsigned long long Pairs __attribute__((vector_size(16)));
      typedef int Ints __attribute__((vector_size(16)));
      const Ints zEven = reinterpret_cast<Ints>(z);
      const Ints zOdd = kFlatZ ? zEven : reinterpret_cast<Ints>(reinterpret_cast<Pairs>(z) >> 32);
      const Lanes a = ArithmeticShift(u, 13), b = ArithmeticShift(v, 7);
      Pairs even = (__builtin_ia32_pmuludq128(zEven, reinterpret_cast<Ints>(a)) & uMaskEven) |
                   (__builtin_ia32_pmuludq128(zEven, reinterpret_cast<Ints>(b)) & vMaskEven);
      Pairs odd =
          (__builtin_ia32_pmuludq128(zOdd, reinterpret_cast<Ints>(reinterpret_cast<Pairs>(a) >> 32)) &
           uMaskEven) |
          (__builtin_ia32_pmuludq128(zOdd, reinterpret_cast<Ints>(reinterpret_cast<Pairs>(b) >> 32)) &
           vMaskEven);
      Lanes bits = reinterpret_cast<Lanes>(even | (odd << 32));
      if constexpr (kSmall) {
        index = GatherTexels<true>(texels, bits);
      } else {
        index = Gather(texels, bits >> 16);
      }
#else
      Lanes column = (z * ArithmeticShift(u, 13)) & uMask;
      Lanes row = (z * ArithmeticShift(v, 7)) & vMask;
      Lanes texel = (column | row) >> 16;
      index = kSmall ? GatherTexels(texels, texel) : Gather(texels, texel);
#endif
    }
    if constexpr (T != Texel::kColour) low |= W == Write::kBlend ? (index & BlendMask) : index;
    if constexpr (kShaded) low |= ArithmeticShift(shade, 7) & shadeMask;
    if constexpr (W == Write::kBlend) {
      Lanes word = (at & 0xFFFF0000u) | ((low + (at & BlendMask)) >> 1);
      *reinterpret_cast<AlignedLanes*>(q) = at ^ ((word ^ at) & pass);
    } else {
#if defined(__SSE2__) && defined(__x86_64__)
      // The same in a fixed order: without a third operand the compiler
      // would copy the stored words for each use instead of reading them.
      Lanes t, x;
      Lanes keep = W == Write::kKeyed ? reinterpret_cast<Lanes>(index == 0) : Splat(0);
      if constexpr (W == Write::kKeyed) {
        asm("movdqa %[c], %[t]\n\tpxor %[q], %[t]\n\tpcmpgtd %[nd], %[t]\n\t"
            "pandn %[t], %[k]\n\t"
            "movdqa %[nd], %[x]\n\tpandn %[m], %[x]\n\tpxor %[low], %[x]\n\t"
            "pxor %[q], %[x]\n\tpand %[k], %[x]\n\tpxor %[q], %[x]\n\tmovdqa %[x], %[q]"
            : [q] "+m"(*reinterpret_cast<AlignedLanes*>(q)), [t] "=&x"(t), [x] "=&x"(x),
              [k] "+x"(keep)
            : [c] "x"(Splat(0x7FFFFFFFu)), [nd] "x"(nd), [m] "x"(Splat(inverseDepthMask)),
              [low] "x"(low));
      } else {
        asm("movdqa %[c], %[t]\n\tpxor %[q], %[t]\n\tpcmpgtd %[nd], %[t]\n\t"
            "movdqa %[nd], %[x]\n\tpandn %[m], %[x]\n\tpxor %[low], %[x]\n\t"
            "pxor %[q], %[x]\n\tpand %[t], %[x]\n\tpxor %[q], %[x]\n\tmovdqa %[x], %[q]"
            : [q] "+m"(*reinterpret_cast<AlignedLanes*>(q)), [t] "=&x"(t), [x] "=&x"(x)
            : [c] "x"(Splat(0x7FFFFFFFu)), [nd] "x"(nd), [m] "x"(Splat(inverseDepthMask)),
              [low] "x"(low));
      }
      (void)pass;
#else
      Lanes word = (~nd & inverseDepthMask) ^ low;
      if constexpr (W == Write::kKeyed) pass &= reinterpret_cast<Lanes>(index != 0);
      *reinterpret_cast<AlignedLanes*>(q) = at ^ ((word ^ at) & pass);
#endif
    }
    nd -= depthStep4;
    if constexpr (kShaded) shade += shadeStep4;
    if constexpr (T != Texel::kColour) {
      u += uStep4;
      v += vStep4;
    }
  };
  // Eight groups per turn of the loop (four when texturing, whose groups are
  // long enough), then what is left.
  constexpr int32_t kTurn = T == Texel::kColour ? 8 : 4;
  uint32_t* const turnsEnd = p + 4 * kTurn * (static_cast<uint32_t>(groups) / kTurn);
  for (; p != turnsEnd; p += 4 * kTurn) {
#pragma GCC unroll 8
    for (int32_t k = 0; k < kTurn; ++k) group(p + 4 * k);
  }
  if (kTurn == 8 && (groups & 4)) {
    group(p);
    group(p + 4);
    group(p + 8);
    group(p + 12);
    p += 16;
  }
  if (groups & 2) {
    group(p);
    group(p + 4);
    p += 8;
  }
  if (groups & 1) {
    group(p);
    p += 4;
  }
  return p;
}

// kLong: the span is long enough for the vector unit to take most of it.
// kShaded: the shade steps across the span; otherwise its bits are worked
// out once (unlit and flat-shaded triangles).
template <Write W, Texel T, bool kLong, bool kShaded = true>
__attribute__((always_inline)) inline void FillLoop(const Rasterizer& r, SpanWalk w,
                                                    uint32_t colour) {
  const uint32_t stepDepth = static_cast<uint32_t>(r.stepDepth);
  const uint32_t stepShade = static_cast<uint32_t>(r.stepShade);
  const uint32_t stepU = static_cast<uint32_t>(r.stepU);
  const uint32_t stepV = static_cast<uint32_t>(r.stepV);
  const uint8_t* texels = r.texPixels;
  const uint32_t uMask = r.texUMask;
  const uint32_t vMask = r.texVMask;
  const uint32_t* reciprocal = ReciprocalTable;
  uint32_t* p = w.pixel;
  uint32_t* const end = p + w.count;
  uint32_t depth = w.depth, shade = w.shade, u = w.u, v = w.v;
  const uint32_t flatShadeBits = kShaded ? 0 : ShadeBits(shade);
  const uint32_t flatShadeBlendBits = kShaded ? 0 : ShadeBlendBits(shade);
  // One pixel by the plain rule; the accumulators step past it.
  auto pixel = [&](uint32_t * q) __attribute__((always_inline)) {
    uint32_t stored = *q;
    if (depth > stored) {
      uint32_t index = colour;
      uint32_t inverseDepth = depth & 0xFFFF0000u;
      if constexpr (T == Texel::kAffine) {
        index = texels[((u & uMask) | (v & vMask)) >> 12];
      } else if constexpr (T == Texel::kPerspective) {
        // The 13-bit inverse depth gives z (about 8 x depth); z x (u / iz) is u.
        uint32_t z = reciprocal[(depth >> 16) & 0x1FFF];
        uint32_t column = (z * static_cast<uint32_t>(static_cast<int32_t>(u) >> 13)) & uMask;
        uint32_t row = (z * static_cast<uint32_t>(static_cast<int32_t>(v) >> 7)) & vMask;
        index = texels[(column | row) >> 16];
        inverseDepth = depth & 0x1FFF0000u;
      }
      const uint32_t shadeBits = kShaded ? ShadeBits(shade) : flatShadeBits;
      if constexpr (W == Write::kFull) {
        *q = inverseDepth | shadeBits | index;
      } else if constexpr (W == Write::kKeyed) {
        if (index != 0) *q = inverseDepth | shadeBits | index;
      } else {
        // Only the low half is blended: the stored depth stays, so a blended
        // pixel never hides what is drawn behind it later.
        const uint32_t blendBits = kShaded ? ShadeBlendBits(shade) : flatShadeBlendBits;
        uint32_t low = (((index & BlendMask) | blendBits) + (stored & BlendMask)) >> 1;
        *q = (stored & 0xFFFF0000u) | low;
      }
    }
    depth += stepDepth;
    if constexpr (kShaded) shade += stepShade;
    if constexpr (T != Texel::kColour) {
      u += stepU;
      v += stepV;
    }
  };
  if constexpr (kLong) {
    // Single pixels up to a 16-byte boundary, then groups.
    while (reinterpret_cast<uintptr_t>(p) & 15) pixel(p++);
    const int32_t groups = static_cast<int32_t>(end - p) >> 2;
    w.depth = depth;
    w.shade = shade;
    w.u = u;
    w.v = v;
    const bool shaded = stepShade != 0;
    const uint32_t lastTexel = (uMask | vMask) >> (T == Texel::kAffine ? 12 : 16);
    uint32_t* const groupsEnd = p + 4 * groups;
    // The depth moves by less than 2^32 - 2^16 over the span (240 steps of
    // less than 2^24) and its two ends share their upper half: then so does
    // every pixel between them.
    const uint32_t depthMove = (stepDepth >> 31 ? 0u - stepDepth : stepDepth);
    const uint32_t lastDepth = depth + static_cast<uint32_t>(end - p - 1) * stepDepth;
    const bool flatZ = T == Texel::kPerspective && depthMove < 0x1000000 &&
                       ((depth ^ lastDepth) >> 16) == 0;
    if (T == Texel::kPerspective && flatZ && lastTexel < 0x10000) {
      shaded ? FillGroups<W, T, true, true, true>(r, p, groups, w, colour)
             : FillGroups<W, T, false, true, true>(r, p, groups, w, colour);
    } else if (T == Texel::kColour || lastTexel < 0x10000) {
      shaded ? FillGroups<W, T, true, true>(r, p, groups, w, colour)
             : FillGroups<W, T, false, true>(r, p, groups, w, colour);
    } else {
      shaded ? FillGroups<W, T, true, false>(r, p, groups, w, colour)
             : FillGroups<W, T, false, false>(r, p, groups, w, colour);
    }
    if (groupsEnd == end) return;
    const uint32_t done = 4 * static_cast<uint32_t>(groups);
    depth += done * stepDepth;
    shade += done * stepShade;
    u += done * stepU;
    v += done * stepV;
    p = groupsEnd;
  }
  do pixel(p);
  while (++p != end);
}

// Out of line, so that short spans (most of a small triangle's) do not pay
// for the registers and constants of the groups.
template <Write W, Texel T>
__attribute__((noinline)) void FillLong(const Rasterizer& r, SpanWalk w, uint32_t colour) {
  FillLoop<W, T, true>(r, w, colour);
}

// Short textured spans out of line too: their loop needs more registers
// than the walker can give up around it, and a call saves fewer of them
// than spilling the walker's state would.
template <Write W, Texel T, bool kShaded>
__attribute__((noinline)) void FillShort(const Rasterizer& r, uint32_t* p, int32_t count,
                                         uint32_t depth, uint32_t shade, uint32_t u, uint32_t v,
                                         uint32_t colour) {
  FillLoop<W, T, false, kShaded>(r, SpanWalk{p, count, depth, shade, u, v}, colour);
}

// Spans from this length on take the vector loop: below it, setting up its
// constants and reaching a 16-byte boundary cost more than the groups save.
constexpr int32_t kLongSpan = 16;

// One clipped span: the loop for its length and shading.
template <Write W, Texel T>
inline void FillWalk(const Rasterizer& r, const SpanWalk& w, uint32_t colour) {
  if (kVectorUnit && w.count >= kLongSpan) {
    FillLong<W, T>(r, w, colour);
  } else if (T == Texel::kColour) {
    // Few registers: the loop stays in the walker's.
    if (r.stepShade == 0) {
      FillLoop<W, T, false, false>(r, w, colour);
    } else {
      FillLoop<W, T, false, true>(r, w, colour);
    }
  } else if (r.stepShade == 0) {
    FillShort<W, T, false>(r, w.pixel, w.count, w.depth, w.shade, w.u, w.v, colour);
  } else {
    FillShort<W, T, true>(r, w.pixel, w.count, w.depth, w.shade, w.u, w.v, colour);
  }
}

// One span from the Rasterizer's span record: clipped, then filled.
template <Write W, Texel T>
inline void FillSpan(Rasterizer& r, uint32_t colour) {
  SpanWalk w = StartSpan(r);
  if (w.count <= 0) return;
  FillWalk<W, T>(r, w, colour);
}

// One span of an edge walker, handed over in registers rather than through
// the record: row y of the screen, xStart < 240, xEnd > 0, xStart < xEnd.
template <Write W, Texel T>
inline void FillSpanAt(const Rasterizer& r, int32_t y, int32_t xStart, int32_t xEnd,
                       uint32_t depth, uint32_t shade, uint32_t u, uint32_t v, uint32_t colour) {
  FillWalk<W, T>(r, StartSpanAt(r, y, xStart, xEnd, depth, shade, u, v), colour);
}

}  // namespace raster_span
