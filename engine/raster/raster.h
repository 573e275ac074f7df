/// @file
/// What an application reads of the rasterizer: the projected vertex that
/// the triangle entry points take, the sprite drawing and the limit of the
/// deferred-triangle sort. The rasterizer itself (its record, edge walkers,
/// span fillers, sort and clipping) is private to the engine.
#pragma once
#include <cstdint>

namespace tessalo {

struct RenderContext;
struct Texture;

/// A projected vertex as the rasterizer reads it.
struct ScreenVertex {
  int32_t x;         ///< screen column, whole pixels (any value)
  int32_t y;         ///< screen row, whole pixels (any value)
  int32_t depth;     ///< -view z, index into ReciprocalTable (64..4095)
  int32_t clipCode;  ///< ClipCode bits
  int32_t shade;     ///< light intensity 0..255
  int32_t u;         ///< 256 = one texture width; wraps
  int32_t v;         ///< 256 = one texture height; wraps
};

/// The most deferred (transparent) triangles one sort holds: the most that
/// SetRenderBuffers accepts as maxSorted.
constexpr int32_t kMaxSortedTriangles = 2979;

/// Copies `texture` upright into the back buffer with its top-left corner
/// at screen (x, y), in ctx.spriteShade, by the texture's drawMode (0
/// opaque, 1 texel 0 transparent, 2 blended, 3 both); clipped to the screen.
void DrawSprite(RenderContext& ctx, const Texture* texture, int32_t x, int32_t y);
/// The same, scaled by `scale` / 256.
void DrawScaledSprite(RenderContext& ctx, const Texture* texture, int32_t x, int32_t y,
                      int32_t scale);
struct Vec3;
/// The texture stretched over the screen rectangle from topLeft to
/// bottomRight (x, y in pixels), depth-tested at `depth` (64..4095).
void DrawDepthSprite(RenderContext& ctx, const Texture* texture, const Vec3* topLeft,
                     const Vec3* bottomRight, int32_t depth);

}  // namespace tessalo
