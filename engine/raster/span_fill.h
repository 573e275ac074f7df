// Private to the rasterizer: the span fillers' inner loops as templates, one
// instantiation per filler and drawing mode, so that the edge walkers can
// pick the loop once per triangle and call it for every row without a mode
// test. FillColourSpan, FillAffineSpan and FillPerspectiveSpan wrap them.
//
// The compile-time axes, each picked outside the pixel loop:
//
//   axis           values                      picked by
//   W              kFull, kKeyed, kBlend       textured: the texture's drawMode (0, 1, 2+);
//                                              colour: the blend flag (0, other)
//   T              kColour, kAffine,           the triangle set-up: colour triangles and
//                  kPerspective                textured ones below minTexturedArea (their
//                                              average colour); perspective where switched
//                                              on and the inverse depth steps past the
//                                              threshold; affine otherwise
//   kMayStartLeft  true, false                 the walker, per row: the row starts left of
//                                              column 0, whose accumulators are advanced
//   kLong          true, false                 span length: 16 pixels and more take groups
//                                              of four (where there is a vector unit)
//   kShaded        true, false                 stepShade != 0; flat spans (unlit, lit per
//                                              face) work their shade bits out once
//   kSmall         true, false                 groups: at most 65536 texels (texel index in
//                                              a half lane); always true for colour
//   kFlatZ         true, false                 perspective groups, small textures: the whole
//                                              span has one 13-bit inverse depth, one z
//   kAvx2          true, false                 long spans where r.avx2 (x86-64 only), and
//                                              short perspective spans where kAvx2Short
//   kAvx2Short     true, false                 perspective walkers (full, keyed), per
//                                              triangle: r.avx2 (x86-64 only)
//   kOverlapLast   true, false                 AVX2 groups of short spans: the last group
//                                              ends with the span, overlapping the one before
//   kReread        true, false                 textured single-pixel loops: steps and masks
//                                              read from the record as memory operands (x86)
//
// Which loop serves which span (FillWalk):
//
//   colour, shorter than 16     FillLoop<W, kColour, short, kShaded>, inline in the walker
//   affine, shorter than 16     FillLoop<W, kAffine, short, kShaded, kReread>, inline too
//   perspective, shorter        FillShort<W, kPerspective, kShaded>: FillLoop with kReread,
//     than 16                   out of line; with kAvx2Short, 4 pixels and more take
//                               FillShortAvx2: FillGroups<W, T, kShaded, small, no flat
//                               z, kAvx2, kOverlapLast>, out of line
//   any, 16 and longer          FillLongPlain, or FillLongAvx2 where r.avx2: FillLoop<W, T,
//                               long> (kReread when textured), its single pixels up to a
//                               16-byte boundary (none with AVX2) and after the groups; the
//                               groups FillGroups<W, T, kShaded, kSmall, kFlatZ, kAvx2>
//
// Never made: kFlatZ with affine, colour or large textures; kAvx2 outside
// long spans and short perspective ones; kOverlapLast with blended writes
// (blending a pixel twice is not blending it once); kReread for colour spans.
#pragma once
#include <cstdint>

#include "engine/math/fixed_math.h"
#include "engine/raster/raster_internal.h"
#include "engine/raster/span_lanes.h"
#if defined(__SSE2__) && defined(__x86_64__)
#include "engine/raster/span_fill_sse2.h"
#endif

namespace tessalo {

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

// Clips a span of the row that starts at `row` to columns 0..239: the end
// is clamped, a negative start advances the accumulators to column 0.
// kMayStartLeft false: the caller knows that x is at least 0.
template <bool kMayStartLeft = true>
inline SpanWalk StartSpanInRow(const Rasterizer& r, uint32_t* row, int32_t x, int32_t xEnd,
                               uint32_t depth, uint32_t shade, uint32_t u, uint32_t v) {
  if (xEnd > kRowPixels) xEnd = kRowPixels;
  SpanWalk w;
  w.depth = depth;
  w.shade = shade;
  w.u = u;
  w.v = v;
  if (kMayStartLeft && x < 0) {
    uint32_t skip = 0u - static_cast<uint32_t>(x);
    w.depth += skip * static_cast<uint32_t>(r.stepDepth);
    w.shade += skip * static_cast<uint32_t>(r.stepShade);
    w.u += skip * static_cast<uint32_t>(r.stepU);
    w.v += skip * static_cast<uint32_t>(r.stepV);
    x = 0;
  }
  w.count = xEnd - x;
  w.pixel = row + x;
  return w;
}

// The same from the Rasterizer's span record, whose end is clamped in the
// record itself. The walkers never pass a row off the screen; a direct
// caller that does gets nothing written.
inline SpanWalk StartSpan(Rasterizer& r) {
  if (r.spanXEnd > kRowPixels) r.spanXEnd = kRowPixels;
  const bool onScreen = static_cast<uint32_t>(r.spanY) < static_cast<uint32_t>(kRows);
  SpanWalk w = StartSpanInRow(r, r.backBuffer + (onScreen ? r.spanY * kRowPixels : 0),
                              r.spanXStart, r.spanXEnd, r.spanDepth,
                              static_cast<uint32_t>(r.spanShade), static_cast<uint32_t>(r.spanU),
                              static_cast<uint32_t>(r.spanV));
  if (!onScreen) {
    w.count = 0;
    w.pixel = r.backBuffer;
  }
  return w;
}

// The low 16 bits of a pixel word (shade and colour) as a store of their own.
typedef uint16_t PixelHalf __attribute__((may_alias));
inline PixelHalf& LowHalf(uint32_t* pixel) {
  return reinterpret_cast<PixelHalf*>(pixel)[kLowHalf];
}

inline uint32_t ShadeBits(uint32_t shade) {
  return static_cast<uint32_t>(static_cast<int32_t>(shade) >> 7) & kShadeFieldMask;
}
inline uint32_t ShadeBlendBits(uint32_t shade) {
  return static_cast<uint32_t>(static_cast<int32_t>(shade) >> 7) & kShadeBlendMask;
}

// The two steps of a group that a processor may do its own way, in the
// compiler's generic vectors: the reference that span_fill_sse2.h must
// match (the equality tests hold the groups against the single-pixel loop).
namespace generic {

// Column and row bits of perspective texels: (z x (u >> 13)) AND uMask
// OR (z x (v >> 7)) AND vMask, 32-bit products. kFlatZ: z is one value.
// The masks: one value, or one in every lane.
template <bool kFlatZ, typename Mask>
inline Lanes PerspectiveBits(Lanes z, Lanes u, Lanes v, Mask uMask, Mask vMask) {
  const Lanes column = (z * ArithmeticShift(u, 13)) & uMask;
  const Lanes row = (z * ArithmeticShift(v, 7)) & vMask;
  return column | row;
}

// A full (or keyed) write of a group at q: the stored words at, pass from
// the depth test, nd the complemented flipped depth, low the shade and
// colour bits (with the flip undone), index the texels (kKeyed: 0 keeps).
template <bool kKeyed>
inline void StoreWritten(uint32_t* q, Lanes at, Lanes pass, Lanes nd, Lanes low, Lanes index,
                         uint32_t inverseDepthMask) {
  const Lanes word = (~nd & inverseDepthMask) ^ low;
  if constexpr (kKeyed) pass &= reinterpret_cast<Lanes>(index != 0);
  *reinterpret_cast<AlignedLanes*>(q) = at ^ ((word ^ at) & pass);
}

}  // namespace generic

#if defined(__SSE2__) && defined(__x86_64__)
namespace simd = sse2;
#else
namespace simd = generic;
#endif

// kShaded: the shade steps across the span; otherwise its bits are the same
// for every pixel and are worked out once. kSmall: the texture has at most
// 65536 texels, so texel indexes fit in halves. kFlatZ: every pixel of the
// span has the same 13-bit inverse depth, so one z serves them all. kAvx2:
// compiled for AVX2 (x86-64 only), and p may be any pixel; otherwise p is
// 16-byte aligned. kOverlapLast (AVX2, full and keyed writes): after the
// groups, one more group that starts `back` (0..3) pixels before the next
// one would, so that it ends where the span does; its first `back` pixels
// were done by the group before it and are done again. A full or keyed
// write is the same the second time: a pixel that failed the depth test
// fails it again against the same word, and one that passed either passes
// and writes the same word again or fails against it.
template <Write W, Texel T, bool kShaded, bool kSmall, bool kFlatZ = false, bool kAvx2 = false,
          bool kOverlapLast = false>
__attribute__((always_inline)) inline uint32_t* FillGroups(const Rasterizer& r, uint32_t* p,
                                                           int32_t groups, const SpanWalk& w,
                                                           uint32_t colour,
                                                           [[maybe_unused]] uint32_t back = 0) {
  static_assert(!kOverlapLast || (kAvx2 && W != Write::kBlend));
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
  // The masks as locals: the stores through the back buffer could alias the
  // record's fields, which would then be read again for every group.
  const uint32_t texUMask = r.texUMask, texVMask = r.texVMask;
  // The depth test compares unsigned. Vector units compare signed, so the
  // depth is kept complemented with its sign bit flipped (nd = ~(depth ^
  // 2^31), which steps by -step) and the stored word is taken the same way
  // (stored ^ 0x7FFFFFFF): the order reverses exactly, and the compare can
  // overwrite the stored side, which is needed only once.
  const uint32_t kFlip = 0x80000000u;
  const uint32_t shadeMask = W == Write::kBlend ? kShadeBlendMask : kShadeFieldMask;
  // ~nd & mask is the flipped depth's high half; the low word undoes the flip.
  const uint32_t undoFlip = T == Texel::kPerspective ? 0 : kFlip;
  [[maybe_unused]] constexpr uint32_t inverseDepthMask =
      T == Texel::kPerspective ? 0x1FFF0000u : 0xFFFF0000u;
  const uint32_t lowIndex = W == Write::kBlend ? (colour & BlendMask) : colour;
  const uint32_t flatLow = (kShaded ? 0 : (ShadeBits(w.shade) & shadeMask)) |
                           (T == Texel::kColour ? lowIndex : 0) |
                           (W == Write::kBlend ? 0 : undoFlip);
  [[maybe_unused]] const Lanes flatZ =
      Splat(kFlatZ ? reciprocal[(w.depth >> 16) & 0x1FFF] : 0);
  Lanes flatLowLanes, uMask, vMask, nd, shade, u, v, depthStep4, shadeStep4, uStep4, vStep4;
  // One step in every lane (AVX2 only).
  [[maybe_unused]] Lanes depthStep, shadeStep, uStep, vStep;
#if defined(__x86_64__)
  if constexpr (kAvx2) {
    // The masks and steps read straight into the lanes, and each ramp the
    // step times 0, 1, 2, 3 in one lane multiply; ~((d + k s) ^ 2^31) is
    // ~(d ^ 2^31) - k s.
    uMask = avx2::Broadcast(r.texUMask) << kUp;
    vMask = avx2::Broadcast(r.texVMask) << kUp;
    depthStep = avx2::Broadcast(r.stepDepth);
    shadeStep = avx2::Broadcast(r.stepShade);
    uStep = avx2::Broadcast(r.stepU) << kUp;
    vStep = avx2::Broadcast(r.stepV) << kUp;
    const Lanes k = {0, 1, 2, 3};
    if constexpr (kOverlapLast) {
      // Short spans: the accumulators too, from the walker's record, and a
      // flat shade's bits from its accumulator (the other bits of the low
      // word are 0 for perspective spans).
      static_assert(T == Texel::kPerspective);
      flatLowLanes = kShaded ? Splat(0) : avx2::ShadeFieldBits(avx2::Broadcast(w.shade));
      nd = avx2::FlipComplement(avx2::Broadcast(w.depth)) - depthStep * k;
      shade = avx2::Broadcast(w.shade) + shadeStep * k;
      u = (avx2::Broadcast(w.u) << kUp) + uStep * k;
      v = (avx2::Broadcast(w.v) << kUp) + vStep * k;
    } else {
      // Long spans hold them in registers.
      flatLowLanes = Splat(flatLow);
      nd = Splat(~(w.depth ^ kFlip)) - depthStep * k;
      shade = Splat(w.shade) + shadeStep * k;
      u = Splat(w.u << kUp) + uStep * k;
      v = Splat(w.v << kUp) + vStep * k;
    }
    depthStep4 = depthStep << 2;
    shadeStep4 = shadeStep << 2;
    uStep4 = uStep << 2;
    vStep4 = vStep << 2;
  } else
#endif
  {
    flatLowLanes = Splat(flatLow);
    uMask = Splat(texUMask << kUp);
    vMask = Splat(texVMask << kUp);
    nd = ~Ramp(w.depth ^ kFlip, stepDepth);
    shade = Ramp(w.shade, stepShade);
    u = Ramp(w.u << kUp, stepU << kUp);
    v = Ramp(w.v << kUp, stepV << kUp);
    depthStep4 = Splat(4 * stepDepth);
    shadeStep4 = Splat(4 * stepShade);
    uStep4 = Splat((4 * stepU) << kUp);
    vStep4 = Splat((4 * stepV) << kUp);
  }
  auto group = [&](uint32_t * q) __attribute__((always_inline)) {
    typedef typename GroupWords<!kAvx2>::Type Words;
    const Words& at = *reinterpret_cast<const Words*>(q);
    Lanes pass = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(at ^ 0x7FFFFFFFu) >
                                         reinterpret_cast<SignedLanes>(nd));
    Lanes low = flatLowLanes;
    Lanes index = Splat(0);
    if constexpr (T == Texel::kAffine && kAvx2) {
#if defined(__x86_64__)
      if constexpr (kSmall) {
        const HalfLanes at = reinterpret_cast<HalfLanes>((u & uMask) | (v & vMask));
        index = avx2::ReadTexels(texels, at[1], at[3], at[5], at[7]);
      } else {
        const Lanes at = ((u & uMask) | (v & vMask)) >> 12;
        index = avx2::ReadTexels(texels, at[0], at[1], at[2], at[3]);
      }
#endif
    } else if constexpr (T == Texel::kAffine) {
      if constexpr (kSmall) {
        index = GatherTexels<true>(texels, (u & uMask) | (v & vMask));
      } else {
        index = Gather(texels, ((u & uMask) | (v & vMask)) >> 12);
      }
    } else if constexpr (T == Texel::kPerspective) {
      if constexpr (kAvx2) {
#if defined(__x86_64__)
        // Reciprocals and texels read straight into their lanes, and 32-bit
        // lane multiplies.
        Lanes z = flatZ;
        if constexpr (!kFlatZ) {
          const HalfLanes at = reinterpret_cast<HalfLanes>(avx2::DepthIndexes(nd));
          z = avx2::ReadWords(reciprocal, at[0], at[2], at[4], at[6]);
        }
        const Lanes bits = generic::PerspectiveBits<kFlatZ>(z, u, v, uMask, vMask);
        if constexpr (kSmall) {
          const HalfLanes at = reinterpret_cast<HalfLanes>(bits);  // the upper halves
          index = avx2::ReadTexels(texels, at[1], at[3], at[5], at[7]);
        } else {
          const Lanes at = bits >> 16;
          index = avx2::ReadTexels(texels, at[0], at[1], at[2], at[3]);
        }
#endif
      } else {
        const Lanes z = kFlatZ ? flatZ : GatherSmall(reciprocal, ~(nd >> 16) & 0x1FFF);
        const Lanes bits = simd::PerspectiveBits<kFlatZ>(z, u, v, texUMask, texVMask);
        index = kSmall ? GatherTexels<true>(texels, bits) : Gather(texels, bits >> 16);
      }
    }
    if constexpr (T != Texel::kColour) low |= W == Write::kBlend ? (index & BlendMask) : index;
    if constexpr (kShaded) low |= ArithmeticShift(shade, 7) & shadeMask;
    if constexpr (W == Write::kBlend) {
      Lanes word = (at & 0xFFFF0000u) | ((low + (at & BlendMask)) >> 1);
      *reinterpret_cast<Words*>(q) = at ^ ((word ^ at) & pass);
    } else if constexpr (kAvx2) {
#if defined(__x86_64__)
      avx2::StoreWritten<W == Write::kKeyed, inverseDepthMask>(q, nd, low, index);
#endif
    } else {
      simd::StoreWritten<W == Write::kKeyed>(q, at, pass, nd, low, index, inverseDepthMask);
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
  // Short spans (kOverlapLast) have at most three groups before the last.
  constexpr int32_t kTurn = T == Texel::kColour ? 8 : 4;
  if constexpr (!kOverlapLast) {
    uint32_t* const turnsEnd = p + 4 * kTurn * (static_cast<uint32_t>(groups) / kTurn);
    for (; p != turnsEnd; p += 4 * kTurn) {
#pragma GCC unroll 8
      for (int32_t k = 0; k < kTurn; ++k) group(p + 4 * k);
    }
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
  if constexpr (kOverlapLast) {
    const Lanes backs = Splat(back);
    nd += backs * depthStep;
    if constexpr (kShaded) shade -= backs * shadeStep;
    u -= backs * uStep;
    v -= backs * vStep;
    p -= back;
    group(p);
    p += 4;
  }
  return p;
}

// kLong: the span is long enough for the vector unit to take most of it.
// kShaded: the shade steps across the span; otherwise its bits are worked
// out once (unlit and flat-shaded triangles).
// kReread: the steps and masks are read from r at every use instead of
// being held in registers. A write to a pixel may alias them, so the
// compiler reads them as operands of the instructions that use them: no
// more instructions, five fewer registers to save around a short loop.
// Only where instructions take memory operands; elsewhere each read would
// be an instruction of its own.
#if defined(__x86_64__) || defined(__i386__)
constexpr bool kMemoryOperands = true;
#else
constexpr bool kMemoryOperands = false;
#endif
template <Write W, Texel T, bool kLong, bool kShaded = true, bool kReread = false,
          bool kAvx2 = false>
__attribute__((always_inline)) inline void FillLoop(const Rasterizer& r, SpanWalk w,
                                                    uint32_t colour) {
  const uint32_t stepDepth = static_cast<uint32_t>(r.stepDepth);
  const uint32_t stepShade = static_cast<uint32_t>(r.stepShade);
  const uint32_t stepU = static_cast<uint32_t>(r.stepU);
  const uint32_t stepV = static_cast<uint32_t>(r.stepV);
  const uint8_t* texels = r.texPixels;
  const uint32_t uMask = r.texUMask;
  const uint32_t vMask = r.texVMask;
  // The values the pixel loop uses, held or read again.
  auto held = [&](uint32_t value, const auto& field) __attribute__((always_inline)) {
    return kReread && kMemoryOperands ? static_cast<uint32_t>(field) : value;
  };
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
        index = texels[((u & held(uMask, r.texUMask)) | (v & held(vMask, r.texVMask))) >> 12];
      } else if constexpr (T == Texel::kPerspective) {
        // The 13-bit inverse depth gives z (about 8 x depth); z x (u / iz) is u.
        uint32_t z = reciprocal[(depth >> 16) & 0x1FFF];
        uint32_t column =
            (z * static_cast<uint32_t>(static_cast<int32_t>(u) >> 13)) & held(uMask, r.texUMask);
        uint32_t row =
            (z * static_cast<uint32_t>(static_cast<int32_t>(v) >> 7)) & held(vMask, r.texVMask);
        index = texels[(column | row) >> 16];
        inverseDepth = depth & 0x1FFF0000u;
      }
      const uint32_t shadeBits = kShaded ? ShadeBits(shade) : flatShadeBits;
      // Affine and colour pixels store the whole accumulator and then the
      // low half over it: its upper half is the word's inverse depth, and
      // the mask and merge are saved. Perspective pixels keep 13 bits of it.
      auto write = [&]() __attribute__((always_inline)) {
        if constexpr (T == Texel::kPerspective) {
          *q = inverseDepth | shadeBits | index;
        } else {
          *q = depth;
          LowHalf(q) = static_cast<uint16_t>(shadeBits | index);
        }
      };
      if constexpr (W == Write::kFull) {
        write();
      } else if constexpr (W == Write::kKeyed) {
        if (index != 0) write();
      } else {
        // Only the low half is blended: the stored depth stays, so a blended
        // pixel never hides what is drawn behind it later.
        const uint32_t blendBits = kShaded ? ShadeBlendBits(shade) : flatShadeBlendBits;
        LowHalf(q) =
            static_cast<uint16_t>((((index & BlendMask) | blendBits) + (stored & BlendMask)) >> 1);
      }
    }
    depth += held(stepDepth, r.stepDepth);
    if constexpr (kShaded) shade += held(stepShade, r.stepShade);
    if constexpr (T != Texel::kColour) {
      u += held(stepU, r.stepU);
      v += held(stepV, r.stepV);
    }
  };
  if constexpr (kLong) {
    // Single pixels up to a 16-byte boundary, then groups; the AVX2 groups
    // start at once.
    if constexpr (!kAvx2) {
      while (reinterpret_cast<uintptr_t>(p) & 15) pixel(p++);
    }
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
      shaded ? FillGroups<W, T, true, true, true, kAvx2>(r, p, groups, w, colour)
             : FillGroups<W, T, false, true, true, kAvx2>(r, p, groups, w, colour);
    } else if (T == Texel::kColour || lastTexel < 0x10000) {
      shaded ? FillGroups<W, T, true, true, false, kAvx2>(r, p, groups, w, colour)
             : FillGroups<W, T, false, true, false, kAvx2>(r, p, groups, w, colour);
    } else {
      shaded ? FillGroups<W, T, true, false, false, kAvx2>(r, p, groups, w, colour)
             : FillGroups<W, T, false, false, false, kAvx2>(r, p, groups, w, colour);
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
// for the registers and constants of the groups. Textured spans reread
// their steps and masks in the single pixels around the groups (fewer
// registers to save); for colour spans that measured no better.
#if defined(__x86_64__)
// Long spans on processors with AVX2 (r.avx2): the same loop compiled for
// AVX2, whose groups start at any pixel, read their table entries straight
// into their lanes, multiply 32-bit lanes and blend the write by the depth
// test.
template <Write W, Texel T>
__attribute__((noinline, target("avx2"))) void FillLongAvx2(const Rasterizer& r, SpanWalk w,
                                                            uint32_t colour) {
  FillLoop<W, T, true, true, T != Texel::kColour, true>(r, w, colour);
}
#endif

// The SSE2 or portable groups. The span comes by value: a reference would
// keep the walker's own copy of it in memory for its short spans too.
template <Write W, Texel T>
__attribute__((noinline)) void FillLongPlain(const Rasterizer& r, SpanWalk w, uint32_t colour) {
  FillLoop<W, T, true, true, T != Texel::kColour>(r, w, colour);
}

// A long span by the groups this processor has: chosen where the span is
// filled, so that it takes one call.
template <Write W, Texel T>
inline void FillLong(const Rasterizer& r, SpanWalk w, uint32_t colour) {
#if defined(__x86_64__)
  if (r.avx2 != 0) {
    FillLongAvx2<W, T>(r, w, colour);
    return;
  }
#endif
  FillLongPlain<W, T>(r, w, colour);
}

// Short perspective spans out of line too: their loop (the reciprocal and
// two multiplies a pixel) needs more registers than the walker can give up
// around it, and a call saves fewer of them than spilling the walker's state
// would. The span comes by reference: the walker stores it in one go instead
// of splitting its accumulators into argument registers and the stack.
template <Write W, Texel T, bool kShaded>
__attribute__((noinline)) void FillShort(const Rasterizer& r, const SpanWalk& w,
                                         uint32_t colour) {
  FillLoop<W, T, false, kShaded, true>(r, w, colour);
}

#if defined(__x86_64__)
// Short perspective spans of 4 to 15 pixels on processors with AVX2, full or
// keyed: groups of four, the last one ending with the span (FillGroups'
// kOverlapLast), which costs less than their pixels one by one.
template <Write W, Texel T, bool kShaded>
__attribute__((noinline, target("avx2"))) void FillShortAvx2(const Rasterizer& r,
                                                             const SpanWalk& w,
                                                             uint32_t colour) {
  // Groups before the last one, and the pixels the last one does again.
  const int32_t groups = (w.count - 1) >> 2;
  const uint32_t back = static_cast<uint32_t>(4 * groups + 4 - w.count);
  // Perspective texel indexes are the upper halves of 32-bit words: small.
  FillGroups<W, T, kShaded, true, false, true, true>(r, w.pixel, groups, w, colour, back);
}
#endif

// A short perspective span: kAvx2Short (chosen per triangle where r.avx2,
// full and keyed writes only) takes the AVX2 groups from four pixels on;
// shorter spans, and every span elsewhere, the single-pixel loop.
template <Write W, Texel T, bool kShaded, bool kAvx2Short>
inline void FillShortSpan(const Rasterizer& r, const SpanWalk& w, uint32_t colour) {
#if defined(__x86_64__)
  if constexpr (kAvx2Short) {
    if (w.count >= 4) {
      FillShortAvx2<W, T, kShaded>(r, w, colour);
      return;
    }
  }
#endif
  FillShort<W, T, kShaded>(r, w, colour);
}

// Spans from this length on take the vector loop: below it, setting up its
// constants and reaching a 16-byte boundary cost more than the groups save.
constexpr int32_t kLongSpan = 16;

// One clipped span: the loop for its length and shading.
// shaded: r.stepShade != 0, as the walker knows it for the whole triangle
// (a constant false where its vertex shades are equal).
// kAvx2Short: short perspective spans take the AVX2 groups (FillShortSpan).
template <Write W, Texel T, bool kAvx2Short = false>
inline void FillWalk(const Rasterizer& r, const SpanWalk& w, uint32_t colour, bool shaded) {
  if (kVectorUnit && w.count >= kLongSpan) {
    FillLong<W, T>(r, w, colour);
  } else if (T == Texel::kColour) {
    // Few registers: the loop stays in the walker's.
    if (!shaded) {
      FillLoop<W, T, false, false>(r, w, colour);
    } else {
      FillLoop<W, T, false, true>(r, w, colour);
    }
  } else if (T == Texel::kAffine) {
    // In the walker's registers too, its steps and masks read from r as
    // operands: the walker keeps its accumulators as scalars for it.
    if (!shaded) {
      FillLoop<W, T, false, false, true>(r, w, colour);
    } else {
      FillLoop<W, T, false, true, true>(r, w, colour);
    }
  } else if (!shaded) {
    FillShortSpan<W, T, false, kAvx2Short>(r, w, colour);
  } else {
    FillShortSpan<W, T, true, kAvx2Short>(r, w, colour);
  }
}

// Perspective spans, full or keyed, on x86-64 may take the AVX2 groups
// when short (FillShortSpan).
template <Write W, Texel T>
constexpr bool kMayTakeAvx2Short =
#if defined(__x86_64__)
    T == Texel::kPerspective && W != Write::kBlend;
#else
    false;
#endif

// One span from the Rasterizer's span record: clipped, then filled.
template <Write W, Texel T>
inline void FillSpan(Rasterizer& r, uint32_t colour) {
  SpanWalk w = StartSpan(r);
  if (w.count <= 0) return;
  if (kMayTakeAvx2Short<W, T> && r.avx2 != 0) {
    FillWalk<W, T, kMayTakeAvx2Short<W, T>>(r, w, colour, r.stepShade != 0);
  } else {
    FillWalk<W, T>(r, w, colour, r.stepShade != 0);
  }
}

// One span of an edge walker, handed over in registers rather than through
// the record: row the first pixel of a row of the screen, xStart < 240,
// xEnd > 0, xStart < xEnd; kMayStartLeft false: xStart >= 0 too.
template <Write W, Texel T, bool kMayStartLeft, bool kAvx2Short>
inline void FillSpanInRow(const Rasterizer& r, uint32_t* row, int32_t xStart, int32_t xEnd,
                          uint32_t depth, uint32_t shade, uint32_t u, uint32_t v,
                          uint32_t colour, bool shaded) {
  FillWalk<W, T, kAvx2Short>(
      r, StartSpanInRow<kMayStartLeft>(r, row, xStart, xEnd, depth, shade, u, v), colour,
      shaded);
}

// The same as a function object, the form the edge walkers take. A walker
// whose filler has kTakesAvx2Short set goes on with Avx2Short() where r.avx2
// (once per triangle), so that its short perspective spans take the AVX2
// groups without a test per span.
template <Write W, Texel T, bool kAvx2Short = false>
struct SpanAt {
  static constexpr Texel kTexel = T;
  static constexpr bool kTakesAvx2Short = !kAvx2Short && kMayTakeAvx2Short<W, T>;
  uint32_t colour;
  template <bool kMayStartLeft>
  void Fill(const Rasterizer& r, uint32_t* row, int32_t xStart, int32_t xEnd, uint32_t depth,
            uint32_t shade, uint32_t u, uint32_t v, bool shaded) const {
    FillSpanInRow<W, T, kMayStartLeft, kAvx2Short>(r, row, xStart, xEnd, depth, shade, u, v,
                                                   colour, shaded);
  }
  SpanAt<W, T, true> Avx2Short() const { return {colour}; }
};

// The one choice of a span loop's write: by the texture's draw mode for
// textured spans (0 opaque, 1 colour-keyed, 2 and above blended), by the
// blend flag for colour spans. choose(WriteOf<W>{}) is called with the
// write W; the span fillers choose once per span, the edge walkers once per
// triangle.
template <Write W>
struct WriteOf {
  static constexpr Write kWrite = W;
};

template <typename Choose>
inline void ChooseTexturedWrite(int32_t texMode, Choose choose) {
  if (texMode == 0) {
    choose(WriteOf<Write::kFull>{});
  } else if (texMode == 1) {
    choose(WriteOf<Write::kKeyed>{});
  } else {
    choose(WriteOf<Write::kBlend>{});
  }
}

template <typename Choose>
inline void ChooseColourWrite(int32_t blend, Choose choose) {
  if (blend == 0) {
    choose(WriteOf<Write::kFull>{});
  } else {
    choose(WriteOf<Write::kBlend>{});
  }
}

}  // namespace raster_span

}  // namespace tessalo
