// Depth-buffered lines in the owning context's lineColour and lineShade, for
// DrawLine and for the wireframe outline of triangles. The minor coordinate
// is stepped in 20.12 fixed point, the inverse depth as in the triangle
// walkers (reciprocal << 13); the end with the larger major coordinate is not
// drawn.
#include "engine/math/fixed_math.h"
#include "engine/raster/raster_internal.h"
#include "engine/render/render_context.h"

namespace tessalo {

namespace {

inline uint32_t LinePixelLow(const Rasterizer& r) {
  const RenderContext& owner = *r.owner;
  return (static_cast<uint32_t>(owner.lineShade >> 3) << 8) | owner.lineColour;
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

void RasterizeLineX(Rasterizer& r, int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                    int32_t depth1) {
  if (x0 > kRowPixels - 1 || x1 < 0 || x0 >= x1) return;
  int32_t n = SubWrap(x1, x0);
  if (n <= 0) return;  // ends too far apart for 32 bits
  const uint32_t* reciprocal = ReciprocalTable;
  int32_t yStep = ShlWrap(SubWrap(y1, y0), 12) / n;
  int32_t depthStep =
      ShlWrap(static_cast<int32_t>(reciprocal[depth1] - reciprocal[depth0]), 13) / n;
  int32_t yFixed12 = ShlWrap(y0, 12);
  uint32_t depth = reciprocal[depth0] << 13;
  int32_t x = x0;
  if (x < 0) {
    yFixed12 = AddWrap(yFixed12, MulWrap(SubWrap(0, x), yStep));
    depth += static_cast<uint32_t>(MulWrap(SubWrap(0, x), depthStep));
    x = 0;
  }
  int32_t xEnd = x1 < kRowPixels ? x1 : kRowPixels;
  uint32_t low = LinePixelLow(r);
  for (; x < xEnd; ++x) {
    int32_t row = yFixed12 >> 12;
    if (yFixed12 >= 0 && row < kRows) {
      uint32_t* p = r.backBuffer + row * kRowPixels + x;
      if (depth > *p) *p = (depth & 0xFFFF0000u) | low;
    }
    yFixed12 = AddWrap(yFixed12, yStep);
    depth += static_cast<uint32_t>(depthStep);
  }
}

void RasterizeLineY(Rasterizer& r, int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                    int32_t depth1) {
  if (y0 > kRows - 1 || y1 < 0 || y0 >= y1) return;
  int32_t n = SubWrap(y1, y0);
  if (n <= 0) return;
  const uint32_t* reciprocal = ReciprocalTable;
  int32_t xStep = ShlWrap(SubWrap(x1, x0), 12) / n;
  int32_t depthStep =
      ShlWrap(static_cast<int32_t>(reciprocal[depth1] - reciprocal[depth0]), 13) / n;
  int32_t xFixed12 = ShlWrap(x0, 12);
  uint32_t depth = reciprocal[depth0] << 13;
  int32_t y = y0;
  if (y < 0) {
    xFixed12 = AddWrap(xFixed12, MulWrap(SubWrap(0, y), xStep));
    depth += static_cast<uint32_t>(MulWrap(SubWrap(0, y), depthStep));
    y = 0;
  }
  int32_t yEnd = y1 < kRows ? y1 : kRows;
  uint32_t low = LinePixelLow(r);
  for (; y < yEnd; ++y) {
    if (xFixed12 >= 0 && xFixed12 < (kRowPixels << 12)) {
      uint32_t* p = r.backBuffer + y * kRowPixels + (xFixed12 >> 12);
      if (depth > *p) *p = (depth & 0xFFFF0000u) | low;
    }
    xFixed12 = AddWrap(xFixed12, xStep);
    depth += static_cast<uint32_t>(depthStep);
  }
}

void RasterizeTriangleOutline(Rasterizer& r, const ScreenVertex* a, const ScreenVertex* b,
                              const ScreenVertex* c) {
  RasterizeLine(r, a->x, a->y, a->depth, b->x, b->y, b->depth);
  RasterizeLine(r, b->x, b->y, b->depth, c->x, c->y, c->depth);
  RasterizeLine(r, c->x, c->y, c->depth, a->x, a->y, a->depth);
}

}  // namespace tessalo
