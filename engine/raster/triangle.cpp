// Triangle set-up: RasterizeTriangle orders a screen triangle by y, measures
// it and picks its edge walker (outline, colour, affine or perspective); and
// the transparent-triangle sort, which defers blended triangles into 256
// depth buckets and draws them after the opaque geometry, farthest first.
#include "engine/math/fixed_math.h"
#include "engine/raster/raster_internal.h"

namespace tessalo {

namespace {

constexpr int32_t kSurfaceHalfwords = 2;
constexpr int32_t kLinkHalfword = kSurfaceHalfwords + 18;
constexpr uint32_t kDepthLimit = 8192;  // entries of the reciprocal table (its direct range)

// The last item of a full buffer still starts below 65536, one more would not.
static_assert(4 + (kMaxSortedTriangles - 1) * kSortItemHalfwords <= 0xFFFF);
static_assert(4 + kMaxSortedTriangles * kSortItemHalfwords > 0xFFFF);
static_assert(kSortItemHalfwords == 22 && kMaxSortedTriangles == 2979);
// A texture slot for every item: the items, not the table, bound a sort.
static_assert(kSortTextures >= kMaxSortedTriangles);

// The item's 32-bit reference for a surface: a colour index as it is, a
// texture as 256 + its slot among the sort's textures (the last one used is
// tried first: consecutive triangles mostly share it). The table has a slot
// for every item the buffer can hold, so there is always room for one more.
uint32_t SurfaceReference(Rasterizer& r, Surface surface) {
  if (surface <= 255) return static_cast<uint32_t>(surface);
  const Texture* texture = reinterpret_cast<const Texture*>(surface);
  const int32_t n = r.sortTextureCount;
  if (n > 0 && r.sortTextures[n - 1] == texture) return 256 + static_cast<uint32_t>(n - 1);
  for (int32_t i = 0; i < n; ++i)
    if (r.sortTextures[i] == texture) return 256 + static_cast<uint32_t>(i);
  r.sortTextures[n] = texture;
  r.sortTextureCount = n + 1;
  return 256 + static_cast<uint32_t>(n);
}

}  // namespace

namespace {

// The doubled area of the measured triangle and whether its corners run
// clockwise on the screen (p < q), from the fields RasterizeTriangle stored.
struct Area {
  int32_t p, q;
  uint32_t Doubled() const {
    return p > q ? static_cast<uint32_t>(p) - static_cast<uint32_t>(q)
                 : static_cast<uint32_t>(q) - static_cast<uint32_t>(p);
  }
};

inline Area MeasuredArea(const Rasterizer& r) {
  return {MulWrap(r.dyLong, r.dxUpper), MulWrap(r.dxLong, r.dyUpper)};
}

// Picks the edge walker of a measured triangle.
inline void ScanTriangle(Rasterizer& r, const ScreenVertex* top, const ScreenVertex* mid,
                         const ScreenVertex* bottom, Surface surface, int32_t alpha,
                         uint32_t doubledArea) {
  const RasterSettings& settings = r.settings;
  if (surface <= 255) {
    ScanColourTriangle(r, top, mid, bottom, static_cast<int32_t>(surface), alpha);
    return;
  }
  const Texture* texture = reinterpret_cast<const Texture*>(surface);
  if (doubledArea < settings.minTexturedArea) {
    ScanColourTriangle(r, top, mid, bottom, texture->averageColour, texture->drawMode & 2);
    return;
  }
  int32_t threshold = settings.perspectiveThreshold;
  if (settings.perspectiveTexturing &&
      (r.dInvDepthLong > threshold || r.dInvDepthUpper > threshold ||
       r.dInvDepthLong < -threshold || r.dInvDepthUpper < -threshold)) {
    ScanPerspectiveTriangle(r, top, mid, bottom, texture);
  } else {
    ScanAffineTriangle(r, top, mid, bottom, texture);
  }
}

// Stores the inverse depths of a triangle's top corner and their differences
// to the bottom and mid corners; false, storing nothing of use, when a depth
// is past the reciprocal table (such a triangle is not drawn). Each depth is
// tested as it is read, so that only the top one's inverse is held while the
// others are looked up.
inline bool MeasureDepths(Rasterizer& r, const ScreenVertex* top, const ScreenVertex* mid,
                          const ScreenVertex* bottom) {
  const uint32_t* reciprocal = ReciprocalTable;
  const uint32_t topDepth = static_cast<uint32_t>(top->depth);
  if (topDepth >= kDepthLimit) return false;
  const int32_t invDepthTop = static_cast<int32_t>(reciprocal[topDepth]);
  r.invDepthTop = invDepthTop;
  const uint32_t midDepth = static_cast<uint32_t>(mid->depth);
  if (midDepth >= kDepthLimit) return false;
  r.dInvDepthUpper = static_cast<int32_t>(reciprocal[midDepth]) - invDepthTop;
  const uint32_t bottomDepth = static_cast<uint32_t>(bottom->depth);
  if (bottomDepth >= kDepthLimit) return false;
  r.dInvDepthLong = static_cast<int32_t>(reciprocal[bottomDepth]) - invDepthTop;
  return true;
}

// A doubled area past the reciprocal table's direct range: its reciprocal is
// worked out here, out of the common path, so that the common path makes no
// call before its walker's and keeps nothing across one.
__attribute__((noinline)) void ScanLargeTriangle(Rasterizer& r, const ScreenVertex* top,
                                                 const ScreenVertex* mid,
                                                 const ScreenVertex* bottom, Surface surface,
                                                 int32_t alpha) {
  const Area area = MeasuredArea(r);
  const uint32_t doubledArea = area.Doubled();
  const int32_t invArea = static_cast<int32_t>(Reciprocal(doubledArea));
  r.invArea = area.p < area.q ? -invArea : invArea;
  if (!MeasureDepths(r, top, mid, bottom)) return;
  ScanTriangle(r, top, mid, bottom, surface, alpha, doubledArea);
}

}  // namespace

void RasterizeTriangle(Rasterizer& r, const ScreenVertex* a, const ScreenVertex* b,
                       const ScreenVertex* c, Surface surface, int32_t alpha) {
  if (r.settings.wireframe) {
    RasterizeTriangleOutline(r, a, b, c);
    return;
  }
  const ScreenVertex *top, *mid, *bottom;
  if (a->y <= b->y) {
    if (b->y <= c->y) {
      top = a, mid = b, bottom = c;
    } else if (a->y <= c->y) {
      top = a, mid = c, bottom = b;
    } else {
      top = c, mid = a, bottom = b;
    }
  } else if (c->y >= a->y) {
    top = b, mid = a, bottom = c;
  } else if (c->y <= b->y) {
    top = c, mid = b, bottom = a;
  } else {
    top = b, mid = c, bottom = a;
  }
  if (bottom->y == top->y) return;

  r.dyLong = SubWrap(bottom->y, top->y);
  r.dyUpper = SubWrap(mid->y, top->y);
  r.dxLong = SubWrap(bottom->x, top->x);
  r.dxUpper = SubWrap(mid->x, top->x);
  const Area area = MeasuredArea(r);
  if (area.p == area.q) return;

  // The area's reciprocal first, so that the two products are no longer held
  // while the depths are looked up.
  const uint32_t doubledArea = area.Doubled();
  if (__builtin_expect(doubledArea >= kDepthLimit, 0)) {  // past the table
    ScanLargeTriangle(r, top, mid, bottom, surface, alpha);
    return;
  }
  const int32_t invArea = static_cast<int32_t>(ReciprocalTable[doubledArea]);
  r.invArea = area.p < area.q ? -invArea : invArea;
  // Depths index the reciprocal table; a vertex past its end is not drawn.
  if (!MeasureDepths(r, top, mid, bottom)) return;
  ScanTriangle(r, top, mid, bottom, surface, alpha, doubledArea);
}

void ResetSortBuffer(Rasterizer& r) {
  r.sortUsed = 4;
  r.sortTextureCount = 0;
  for (SortBucket& bucket : r.buckets) bucket.head = 0;
}

void DeferTriangle(Rasterizer& r, const ScreenVertex* a, const ScreenVertex* b,
                   const ScreenVertex* c, Surface surface) {
  if (r.sortBuffer == nullptr || r.sortUsed + kSortItemHalfwords > r.sortCapacity ||
      r.sortUsed > 0xFFFF) {
    return;
  }
  const uint32_t reference = SurfaceReference(r, surface);
  // About the mean depth / 16: 3..254 for depths in the context's range.
  // Depths outside it are kept to the first and last bucket.
  int64_t sum = static_cast<int64_t>(a->depth) + b->depth + c->depth;
  int64_t k = (sum * 85) >> 12;
  int32_t bucketIndex = k < 0 ? 0 : (k > 255 ? 255 : static_cast<int32_t>(k));

  uint16_t offset = static_cast<uint16_t>(r.sortUsed);
  SortBucket& bucket = r.buckets[bucketIndex];
  if (bucket.head == 0) {
    bucket.head = offset;
  } else {
    uint16_t* link = r.sortBuffer + bucket.tail + kLinkHalfword;
    link[0] = offset;
    link[1] = 0;
  }
  bucket.tail = offset;

  uint16_t* item = r.sortBuffer + offset;
  item[0] = static_cast<uint16_t>(reference);
  item[1] = static_cast<uint16_t>(reference >> 16);
  uint16_t* out = item + kSurfaceHalfwords;
  const ScreenVertex* const vertices[3] = {a, b, c};
  for (const ScreenVertex* v : vertices) {
    out[0] = static_cast<uint16_t>(v->x);
    out[1] = static_cast<uint16_t>(v->y);
    out[2] = static_cast<uint16_t>(v->depth);
    out[3] = static_cast<uint16_t>(v->shade);
    out[4] = static_cast<uint16_t>(v->u);
    out[5] = static_cast<uint16_t>(v->v);
    out += 6;
  }
  out[0] = 0;
  out[1] = 0;
  r.sortUsed += kSortItemHalfwords;
}

void DrawSortedTriangles(Rasterizer& r) {
  if (r.sortUsed <= 4) return;
  for (int32_t k = 255; k >= 0; --k) {
    uint32_t offset = r.buckets[k].head;
    if (offset == 0) continue;
    r.buckets[k].head = 0;
    while (offset != 0 && offset + kSortItemHalfwords <= static_cast<uint32_t>(r.sortUsed)) {
      const uint16_t* item = r.sortBuffer + offset;
      const uint32_t reference = item[0] | static_cast<uint32_t>(item[1]) << 16;
      const Surface surface =
          reference <= 255 ? reference
                           : TextureSurface(r.sortTextures[(reference - 256) % kSortTextures]);
      ScreenVertex v[3];
      const uint16_t* in = item + kSurfaceHalfwords;
      for (ScreenVertex& vertex : v) {
        vertex.x = static_cast<int16_t>(in[0]);
        vertex.y = static_cast<int16_t>(in[1]);
        vertex.depth = in[2];
        vertex.clipCode = 0;
        vertex.shade = in[3];
        vertex.u = in[4];
        vertex.v = in[5];
        in += 6;
      }
      RasterizeTriangle(r, &v[0], &v[1], &v[2], surface, 1);
      offset = in[0] | (static_cast<uint32_t>(in[1]) << 16);
    }
  }
  r.sortUsed = 4;
  r.sortTextureCount = 0;
}

}  // namespace tessalo
