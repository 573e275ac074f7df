// Temporary definitions of the rasterizer interface so that callers link
// while the real rasterizer is written.
#include "engine/raster/raster.h"

void RasterizeTriangle(Rasterizer&, const ScreenVertex*, const ScreenVertex*, const ScreenVertex*,
                       Surface, int32_t) {}
void ResetSortBuffer(Rasterizer& r) {
  r.sortUsed = 4;
  for (int i = 0; i < 256; ++i) r.buckets[i].head = 0;
}
void DeferTriangle(Rasterizer&, const ScreenVertex*, const ScreenVertex*, const ScreenVertex*,
                   Surface) {}
void DrawSortedTriangles(Rasterizer& r) { ResetSortBuffer(r); }
void RasterizeLine(Rasterizer&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void RasterizeTriangleOutline(Rasterizer&, const ScreenVertex*, const ScreenVertex*,
                              const ScreenVertex*) {}
void DrawSprite(RenderContext&, const Texture*, int32_t, int32_t) {}
void DrawScaledSprite(RenderContext&, const Texture*, int32_t, int32_t, int32_t) {}
void DrawDepthSprite(RenderContext&, const Texture*, const Vec3*, const Vec3*, int32_t) {}
void ClipNearOneInside(Rasterizer&, ScreenVertex*, ScreenVertex*, ScreenVertex*, int32_t) {}
void ClipNearTwoInside(Rasterizer&, ScreenVertex*, ScreenVertex*, ScreenVertex*,
                       ClipExtraTriangle* extra, int32_t) {
  (void)extra;
}
