// The render context's triangle entry points: screen-space triangles are
// culled here and handed to the rasterizer; the rasterizer's vertex store and
// transparent-triangle sort buffer are sized here.
#include "engine/raster/raster.h"
#include "engine/render/render_context.h"
#include "engine/render/render_internal.h"
#include "runtime/heap.h"

namespace tessalo {

namespace {

void DrawScreenTriangle(RenderContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
                        const ScreenVertex& c, Surface surface, int32_t blend) {
  // Beyond the far limit or the near limit, or wholly outside one screen edge.
  if ((a.clipCode & b.clipCode & c.clipCode) != 0) return;
  if (((a.clipCode | b.clipCode | c.clipCode) & ~0xF) != 0) return;
  int32_t area = SubWrap(MulWrap(SubWrap(c.y, a.y), SubWrap(b.x, a.x)),
                         MulWrap(SubWrap(b.y, a.y), SubWrap(c.x, a.x)));
  if (FacingDrawn(area, !ctx.cullingOff)) {
    RasterizeTriangle(RasterizerOf(ctx), &a, &b, &c, surface, blend);
  }
}

}  // namespace

void DrawTriangle(RenderContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c, int32_t colourIndex, int32_t blend) {
  DrawScreenTriangle(ctx, a, b, c, static_cast<Surface>(colourIndex & 0xFF), blend);
}

void DrawTriangle(RenderContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c, const Texture* texture) {
  DrawScreenTriangle(ctx, a, b, c, TextureSurface(texture), 0);
}

int SetRenderBuffers(RenderContext& ctx, int32_t maxVertices, int32_t maxSorted) {
  Rasterizer& r = RasterizerOf(ctx);
  // Sort items beyond kMaxSortedTriangles would sit at offsets that the
  // 16-bit bucket heads and tails cannot hold.
  if (maxVertices < 0 || maxVertices > 0x7FFFFFFF / 12 || maxSorted < 0 ||
      maxSorted > kMaxSortedTriangles) {
    return 0;
  }
  if (maxVertices == 0) {
    if (r.vertexStore) Free(r.vertexStore);
    r.vertexStore = nullptr;
  } else {
    void* store = Realloc(r.vertexStore, maxVertices * 12);
    if (!store) return 0;
    r.vertexStore = static_cast<ViewVertex*>(store);
  }
  r.vertexCapacity = maxVertices;
  if (maxSorted != 0) {
    void* buffer = Realloc(r.sortBuffer, maxSorted * kSortItemHalfwords * 2 + 8);
    if (!buffer) return 0;
    r.sortBuffer = static_cast<uint16_t*>(buffer);
    r.sortCapacity = maxSorted * kSortItemHalfwords + 4;
    ResetSortBuffer(r);
  } else {
    if (r.sortBuffer) Free(r.sortBuffer);
    r.sortBuffer = nullptr;
    r.sortCapacity = 0;
  }
  return 1;
}

void ResetSortedTriangles(RenderContext& ctx) { ResetSortBuffer(RasterizerOf(ctx)); }

void FlushSortedTriangles(RenderContext& ctx) { DrawSortedTriangles(RasterizerOf(ctx)); }

}  // namespace tessalo
