// Sprites: a Texture image copied straight into the back buffer as an
// axis-aligned rectangle, unscaled, scaled by an 8.8 factor, or stretched over
// a screen rectangle and depth-tested at one depth. Clipping to the screen is
// done once per sprite by choosing the first and last row and column; each
// draw mode has its own inner loop.
//
//   drawMode 0  shade | texel
//   drawMode 1  shade | texel where the texel is not 0
//   drawMode 2  blend of shade | texel with the stored word
//   drawMode 3  the blend where the texel is not 0
//   drawMode 4+ nothing
#include "engine/math/fixed_math.h"
#include "engine/raster/raster_internal.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"

namespace tessalo {

namespace {

// One sprite's rectangle after clipping: screen columns x0..x1-1 and rows
// y0..y1-1; the image column of screen column x is (uStart + (x - x0) x uStep)
// >> shift, the image row likewise.
struct SpriteRect {
  int32_t x0, x1, y0, y1;
  int32_t uStart, uStep;
  int32_t vStart, vStep;
  int32_t shift;
};

template <int kMode, bool kDepthTest>
void DrawRect(uint32_t* backBuffer, const Texture& t, const SpriteRect& s, uint32_t shade,
              uint32_t depthWord) {
  const uint32_t full = kDepthTest ? depthWord | shade : shade;
  int32_t vAcc = s.vStart;
  for (int32_t y = s.y0; y < s.y1; ++y, vAcc += s.vStep) {
    const uint8_t* imageRow = t.pixels + (vAcc >> s.shift) * t.width;
    uint32_t* p = backBuffer + y * kRowPixels;
    int32_t uAcc = s.uStart;
    for (int32_t x = s.x0; x < s.x1; ++x, uAcc += s.uStep) {
      uint32_t texel = imageRow[uAcc >> s.shift];
      if constexpr (kMode == 1 || kMode == 3) {
        if (texel == 0) continue;
      }
      if constexpr (kDepthTest) {
        if (depthWord <= p[x]) continue;
      }
      if constexpr (kMode <= 1) {
        p[x] = full | texel;
      } else {
        p[x] = (((shade | texel) & BlendMask) + (p[x] & BlendMask)) >> 1;
      }
    }
  }
}

template <bool kDepthTest>
void DrawRectInMode(const RenderContext& ctx, const Texture& t, const SpriteRect& s,
                    uint32_t depthWord) {
  uint32_t shade = static_cast<uint32_t>(ctx.spriteShade >> 3) << 8;
  switch (t.drawMode) {
    case 0:
      DrawRect<0, kDepthTest>(ctx.backBuffer, t, s, shade, depthWord);
      break;
    case 1:
      DrawRect<1, kDepthTest>(ctx.backBuffer, t, s, shade, depthWord);
      break;
    case 2:
      DrawRect<2, kDepthTest>(ctx.backBuffer, t, s, shade, depthWord);
      break;
    case 3:
      DrawRect<3, kDepthTest>(ctx.backBuffer, t, s, shade, depthWord);
      break;
    default:
      break;
  }
}

// First and one-past-last offset of a run of size n placed at pos on a screen
// axis of the given length.
inline void ClipRun(int32_t pos, int32_t n, int32_t length, int32_t& first, int32_t& end) {
  first = pos < 0 ? -pos : 0;
  end = pos + n > length ? length - pos : n;
}

}  // namespace

void DrawSprite(RenderContext& ctx, const Texture* texture, int32_t x, int32_t y) {
  const Texture& t = *texture;
  if (x >= kRowPixels || y >= kRows) return;
  if (static_cast<int64_t>(x) + t.width < 0 || static_cast<int64_t>(y) + t.height < 0) return;
  int32_t c0, c1, r0, r1;
  ClipRun(x, t.width, kRowPixels, c0, c1);
  ClipRun(y, t.height, kRows, r0, r1);
  if (c0 >= c1 || r0 >= r1) return;
  SpriteRect s{x + c0, x + c1, y + r0, y + r1, c0, 1, r0, 1, 0};
  DrawRectInMode<false>(ctx, t, s, 0);
}

void DrawScaledSprite(RenderContext& ctx, const Texture* texture, int32_t x, int32_t y,
                      int32_t scale) {
  const Texture& t = *texture;
  if (scale < 1 || x >= kRowPixels || y >= kRows) return;
  int64_t sw64 = (static_cast<int64_t>(t.width) * scale) >> 8;
  int64_t sh64 = (static_cast<int64_t>(t.height) * scale) >> 8;
  if (x + sw64 < 0 || y + sh64 < 0) return;
  // Wider than any screen position can reach: only the part on screen counts.
  int32_t sw = sw64 > 0x40000000 ? 0x40000000 : static_cast<int32_t>(sw64);
  int32_t sh = sh64 > 0x40000000 ? 0x40000000 : static_cast<int32_t>(sh64);
  int32_t c0, c1, r0, r1;
  ClipRun(x, sw, kRowPixels, c0, c1);
  ClipRun(y, sh, kRows, r0, r1);
  if (c0 >= c1 || r0 >= r1) return;
  // Image pixels per screen pixel, 16.16.
  int32_t step = 0x1000000 / scale;
  SpriteRect s{x + c0, x + c1, y + r0, y + r1, MulWrap(step, c0), step, MulWrap(step, r0),
               step,   16};
  DrawRectInMode<false>(ctx, t, s, 0);
}

void DrawDepthSprite(RenderContext& ctx, const Texture* texture, const Vec3* topLeft,
                     const Vec3* bottomRight, int32_t depth) {
  const Texture& t = *texture;
  if (depth < 64 || depth > 4095) return;
  if (topLeft->x >= kRowPixels || topLeft->y >= kRows) return;
  if (bottomRight->x < 0 || bottomRight->y < 0) return;
  if (topLeft->x >= bottomRight->x || topLeft->y >= bottomRight->y) return;
  int64_t w = static_cast<int64_t>(bottomRight->x) - topLeft->x;
  int64_t h = static_cast<int64_t>(bottomRight->y) - topLeft->y;
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return;
  // Image pixels per screen pixel, 22.10.
  int32_t stepX = ShlWrap(t.width, 10) / static_cast<int32_t>(w);
  int32_t stepY = ShlWrap(t.height, 10) / static_cast<int32_t>(h);
  int32_t c0, c1, r0, r1;
  ClipRun(topLeft->x, static_cast<int32_t>(w), kRowPixels, c0, c1);
  ClipRun(topLeft->y, static_cast<int32_t>(h), kRows, r0, r1);
  if (c0 >= c1 || r0 >= r1) return;
  SpriteRect s{topLeft->x + c0,
               topLeft->x + c1,
               topLeft->y + r0,
               topLeft->y + r1,
               MulWrap(stepX, c0),
               stepX,
               MulWrap(stepY, r0),
               stepY,
               10};
  uint32_t depthWord = (ReciprocalTable[depth] & ~7u) << 13;
  DrawRectInMode<true>(ctx, t, s, depthWord);
}

}  // namespace tessalo
