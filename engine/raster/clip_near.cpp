// Near-plane clipping: a mesh triangle that crosses the context's near plane
// is cut there while still in view space. The new vertices lie on the plane
// (depth n = -near), are projected with the caller's nearScale (the
// projection factor at the near plane, 16.16) and get the screen bits of
// their ClipCode; vertices that stay are left in view space for the caller.
#include "engine/math/fixed_math.h"
#include "engine/raster/raster_internal.h"

namespace tessalo {

namespace {

// p + (q - p) x t with t in 16.16; the product takes 64 bits because view
// coordinates may exceed 32767.
inline int32_t Lerp(int32_t p, int32_t q, int32_t t) {
  int64_t delta = static_cast<int64_t>(q) - p;
  return AddWrap(p, static_cast<int32_t>(static_cast<uint64_t>((delta * t) >> 16)));
}

// The point where edge p-q (p in front of the plane, q behind) meets depth n.
ScreenVertex NearPoint(const ScreenVertex& p, const ScreenVertex& q, int32_t n, int32_t nearScale) {
  uint32_t span = static_cast<uint32_t>(p.depth) - static_cast<uint32_t>(q.depth);
  // A vertex far behind the camera puts the difference past the table's end.
  uint32_t inverse = span < 8192 ? ReciprocalTable[span] : Reciprocal(span);
  int32_t t = static_cast<int32_t>(
      ((static_cast<uint32_t>(p.depth) - static_cast<uint32_t>(n)) * inverse) >> 6);
  int32_t x = Lerp(p.x, q.x, t);
  int32_t y = Lerp(p.y, q.y, t);
  ScreenVertex out;
  out.x = AddWrap(static_cast<int32_t>((static_cast<int64_t>(x) * nearScale) >> 16), 120);
  out.y = SubWrap(160, static_cast<int32_t>((static_cast<int64_t>(y) * nearScale) >> 16));
  out.depth = n;
  out.shade = Lerp(p.shade, q.shade, t);
  out.u = Lerp(p.u, q.u, t);
  out.v = Lerp(p.v, q.v, t);
  constexpr int32_t kNone = 0;
  out.clipCode = (out.y >= kRows ? kClipBottom : kNone) | (out.y < 0 ? kClipTop : kNone) |
                 (out.x < 0 ? kClipLeft : kNone) | (out.x >= kRowPixels ? kClipRight : kNone);
  return out;
}

}  // namespace

void ClipNearOneInside(Rasterizer& r, ScreenVertex* a, ScreenVertex* b, ScreenVertex* c,
                       int32_t nearScale) {
  int32_t n = SubWrap(0, r.settings.near);
  ScreenVertex onAB = NearPoint(*a, *b, n, nearScale);
  ScreenVertex onAC = NearPoint(*a, *c, n, nearScale);
  *b = onAB;
  *c = onAC;
}

void ClipNearTwoInside(Rasterizer& r, ScreenVertex* a, ScreenVertex* b, ScreenVertex* c,
                       ClipExtraTriangle* extra, int32_t nearScale) {
  int32_t n = SubWrap(0, r.settings.near);
  extra->b = b;
  extra->c = c;
  extra->vertex = NearPoint(*b, *c, n, nearScale);
  *c = NearPoint(*a, *c, n, nearScale);
}

}  // namespace tessalo
