// Span fillers: write one horizontal run of a triangle into the back buffer.
// They clip the run to the screen's columns, step the interpolated depth,
// shade and texture coordinates across it, apply the depth test and write or
// blend PackedPixels. Every filler has one inner loop per drawing mode
// (instantiated from one template), chosen once per span.
#include "engine/math/fixed_math.h"
#include "engine/raster/raster_internal.h"

namespace {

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

// Clips the span record to columns 0..239: the end is clamped in the record
// itself, a negative start advances the accumulators to column 0.
inline SpanWalk StartSpan(Rasterizer& r) {
  if (r.spanXEnd > kRowPixels) r.spanXEnd = kRowPixels;
  int32_t x = r.spanXStart;
  SpanWalk w;
  w.depth = r.spanDepth;
  w.shade = static_cast<uint32_t>(r.spanShade);
  w.u = static_cast<uint32_t>(r.spanU);
  w.v = static_cast<uint32_t>(r.spanV);
  if (x < 0) {
    uint32_t skip = 0u - static_cast<uint32_t>(x);
    w.depth += skip * static_cast<uint32_t>(r.stepDepth);
    w.shade += skip * static_cast<uint32_t>(r.stepShade);
    w.u += skip * static_cast<uint32_t>(r.stepU);
    w.v += skip * static_cast<uint32_t>(r.stepV);
    x = 0;
  }
  w.count = r.spanXEnd - x;
  // The walkers never pass a row off the screen; a direct caller that does
  // gets nothing written.
  if (static_cast<uint32_t>(r.spanY) >= static_cast<uint32_t>(kRows)) w.count = 0;
  w.pixel = r.backBuffer + (w.count > 0 ? r.spanY * kRowPixels + x : 0);
  return w;
}

inline uint32_t ShadeBits(uint32_t shade) {
  return static_cast<uint32_t>(static_cast<int32_t>(shade) >> 7) & kShadeFieldMask;
}
inline uint32_t ShadeBlendBits(uint32_t shade) {
  return static_cast<uint32_t>(static_cast<int32_t>(shade) >> 7) & kShadeBlendMask;
}

template <Write W, Texel T>
inline void FillLoop(const Rasterizer& r, SpanWalk w, uint32_t colour) {
  const uint32_t stepDepth = static_cast<uint32_t>(r.stepDepth);
  const uint32_t stepShade = static_cast<uint32_t>(r.stepShade);
  const uint32_t stepU = static_cast<uint32_t>(r.stepU);
  const uint32_t stepV = static_cast<uint32_t>(r.stepV);
  const uint8_t* texels = r.texPixels;
  const uint32_t uMask = r.texUMask;
  const uint32_t vMask = r.texVMask;
  const uint32_t* reciprocal = ReciprocalTable;
  uint32_t depth = w.depth, shade = w.shade, u = w.u, v = w.v;
  uint32_t* p = w.pixel;
  uint32_t* const end = p + w.count;
  do {
    uint32_t stored = *p;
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
      if constexpr (W == Write::kFull) {
        *p = inverseDepth | ShadeBits(shade) | index;
      } else if constexpr (W == Write::kKeyed) {
        if (index != 0) *p = inverseDepth | ShadeBits(shade) | index;
      } else {
        // Only the low half is blended: the stored depth stays, so a blended
        // pixel never hides what is drawn behind it later.
        uint32_t low = (((index & BlendMask) | ShadeBlendBits(shade)) + (stored & BlendMask)) >> 1;
        *p = (stored & 0xFFFF0000u) | low;
      }
    }
    depth += stepDepth;
    shade += stepShade;
    if constexpr (T != Texel::kColour) {
      u += stepU;
      v += stepV;
    }
  } while (++p != end);
}

template <Texel T>
inline void FillTextured(Rasterizer& r) {
  SpanWalk w = StartSpan(r);
  if (w.count <= 0) return;
  if (r.texMode == 0) {
    FillLoop<Write::kFull, T>(r, w, 0);
  } else if (r.texMode == 1) {
    FillLoop<Write::kKeyed, T>(r, w, 0);
  } else {
    FillLoop<Write::kBlend, T>(r, w, 0);
  }
}

}  // namespace

void FillColourSpan(Rasterizer& r, int32_t colour, int32_t blend) {
  SpanWalk w = StartSpan(r);
  if (w.count <= 0) return;
  uint32_t index = static_cast<uint32_t>(colour) & 0xFF;
  if (blend == 0) {
    FillLoop<Write::kFull, Texel::kColour>(r, w, index);
  } else {
    FillLoop<Write::kBlend, Texel::kColour>(r, w, index);
  }
}

void FillAffineSpan(Rasterizer& r) { FillTextured<Texel::kAffine>(r); }

void FillPerspectiveSpan(Rasterizer& r) { FillTextured<Texel::kPerspective>(r); }
