// Private to the rasterizer: the edge walkers, span fillers and line loops
// behind the public entry points of raster.h, and the constants they share.
// Declared here so that the rasterizer's own tests and benchmarks can drive
// each stage on its own.
#pragma once
#include <cstdint>

#include "engine/math/fixed_math.h"
#include "engine/raster/rasterizer.h"

namespace tessalo {

// Applied to the low half of a PackedPixel, clears the lowest bit of shade,
// red and green so that (a & mask) + (b & mask) >> 1 averages every field
// without a carry from one into the next. Blue keeps its low bit: it is
// shifted out.
constexpr uint32_t BlendMask = 0xFEB7;

// Shade bits of a pixel word from a shade accumulator (intensity << 12). Only
// the five bits of a shade level 0..31 are kept, so an accumulator that
// strays below 0 or past 255 by rounding never reaches the depth bits nor a
// shade level beyond the shade table.
constexpr uint32_t kShadeFieldMask = 0x1F00;
constexpr uint32_t kShadeBlendMask = 0x1E00;  // the same with the lowest bit dropped

// Reciprocal with its first range (a direct table entry) inline: edge
// heights and most doubled areas fall in it.
inline uint32_t FastReciprocal(uint32_t n) {
  return n < 0x2000 ? ReciprocalTable[n] : Reciprocal(n);
}

constexpr int32_t kRowPixels = 240;
constexpr int32_t kRows = 320;

// Edge walkers: top, mid and bottom are ordered by y and RasterizeTriangle has
// stored the triangle fields (dyLong ... dInvDepthUpper).
void ScanColourTriangle(Rasterizer& r, const ScreenVertex* top, const ScreenVertex* mid,
                        const ScreenVertex* bottom, int32_t colour, int32_t blend);
void ScanAffineTriangle(Rasterizer& r, const ScreenVertex* top, const ScreenVertex* mid,
                        const ScreenVertex* bottom, const Texture* texture);
void ScanPerspectiveTriangle(Rasterizer& r, const ScreenVertex* top, const ScreenVertex* mid,
                             const ScreenVertex* bottom, const Texture* texture);

// Span fillers: read the span, step and texture fields. Callers guarantee
// spanY in 0..319, spanXStart < 240, spanXEnd > 0 and spanXStart < spanXEnd.
void FillColourSpan(Rasterizer& r, int32_t colour, int32_t blend);
void FillAffineSpan(Rasterizer& r);
void FillPerspectiveSpan(Rasterizer& r);

// Line loops: the first end has the smaller major coordinate.
void RasterizeLineX(Rasterizer& r, int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                    int32_t depth1);
void RasterizeLineY(Rasterizer& r, int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                    int32_t depth1);

}  // namespace tessalo
