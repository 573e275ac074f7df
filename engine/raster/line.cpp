// Depth-buffered lines in the owning context's lineColour and lineShade, for
// DrawLine and for the wireframe outline of triangles. The minor coordinate
// is stepped in 20.12 fixed point, the inverse depth as in the triangle
// walkers (reciprocal << 13); the end with the larger major coordinate is not
// drawn.
#include "engine/math/fixed_math.h"
#include "engine/raster/raster_internal.h"

namespace tessalo {

namespace {

inline uint32_t LinePixelLow(const Rasterizer& r) {
  return (static_cast<uint32_t>(r.settings.lineShade >> 3) << 8) | r.settings.lineColour;
}

}  // namespace

void RasterizeLine(Rasterizer& r, int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                   int32_t depth1) {
  if (static_cast<uint32_t>(depth0) >= 8192 || static_cast<uint32_t>(depth1) >= 8192) return;
  int64_t dx = static_cast<int64_t>(x1) - x0;
  int64_t dy = static_cast<int64_t>(y1) - y0;
  if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
    if (dx >= 0) {
      RasterizeLineX(r, x0, y0, depth0, x1, y1, depth1);
    } else {
      RasterizeLineX(r, x1, y1, depth1, x0, y0, depth0);
    }
  } else if (dy >= 0) {
    RasterizeLineY(r, x0, y0, depth0, x1, y1, depth1);
  } else {
    RasterizeLineY(r, x1, y1, depth1, x0, y0, depth0);
  }
}

namespace {

// The one walk of both line kinds, along the major axis (x when kAlongX, else
// y) from m0 to m1, the end m1 not drawn; the minor coordinate steps in 20.12
// and the inverse depth as in the triangle walkers. Pixels whose minor
// coordinate falls off the screen are skipped, the walk goes on.
template <bool kAlongX>
void WalkLine(Rasterizer& r, int32_t m0, int32_t minor0, int32_t depth0, int32_t m1,
              int32_t minor1, int32_t depth1) {
  constexpr int32_t kMajorEnd = kAlongX ? kRowPixels : kRows;
  constexpr int32_t kMinorEnd = kAlongX ? kRows : kRowPixels;
  if (m0 > kMajorEnd - 1 || m1 < 0 || m0 >= m1) return;
  int32_t n = SubWrap(m1, m0);
  if (n <= 0) return;  // ends too far apart for 32 bits
  const uint32_t* reciprocal = ReciprocalTable;
  int32_t minorStep = ShlWrap(SubWrap(minor1, minor0), 12) / n;
  int32_t depthStep =
      ShlWrap(static_cast<int32_t>(reciprocal[depth1] - reciprocal[depth0]), 13) / n;
  int32_t minorFixed12 = ShlWrap(minor0, 12);
  uint32_t depth = reciprocal[depth0] << 13;
  int32_t m = m0;
  if (m < 0) {
    minorFixed12 = AddWrap(minorFixed12, MulWrap(SubWrap(0, m), minorStep));
    depth += static_cast<uint32_t>(MulWrap(SubWrap(0, m), depthStep));
    m = 0;
  }
  const int32_t mEnd = m1 < kMajorEnd ? m1 : kMajorEnd;
  const uint32_t low = LinePixelLow(r);
  for (; m < mEnd; ++m) {
    const int32_t minor = minorFixed12 >> 12;
    if (minorFixed12 >= 0 && minor < kMinorEnd) {
      uint32_t* p = r.backBuffer + (kAlongX ? minor * kRowPixels + m : m * kRowPixels + minor);
      if (depth > *p) *p = (depth & 0xFFFF0000u) | low;
    }
    minorFixed12 = AddWrap(minorFixed12, minorStep);
    depth += static_cast<uint32_t>(depthStep);
  }
}

}  // namespace

void RasterizeLineX(Rasterizer& r, int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                    int32_t depth1) {
  WalkLine<true>(r, x0, y0, depth0, x1, y1, depth1);
}

void RasterizeLineY(Rasterizer& r, int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                    int32_t depth1) {
  WalkLine<false>(r, y0, x0, depth0, y1, x1, depth1);
}

void RasterizeTriangleOutline(Rasterizer& r, const ScreenVertex* a, const ScreenVertex* b,
                              const ScreenVertex* c) {
  RasterizeLine(r, a->x, a->y, a->depth, b->x, b->y, b->depth);
  RasterizeLine(r, b->x, b->y, b->depth, c->x, c->y, c->depth);
  RasterizeLine(r, c->x, c->y, c->depth, a->x, a->y, a->depth);
}

}  // namespace tessalo
