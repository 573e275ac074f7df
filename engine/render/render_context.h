/// @file
/// The drawing device: back buffer, shade table, reciprocal table,
/// projection and clip planes, the rendering switches, the embedded
/// rasterizer and the frame-rate counter. Also the 2D drawing operations,
/// the present and the triangle entry points of the context.
#pragma once
#include <cstdint>

#include "engine/math/fixed_math.h"
#include "engine/math/transform.h"
#include "engine/raster/raster.h"
#include "engine/render/texture.h"

namespace tessalo {

/// PackedPixel: bits 31..16 inverse depth (0 = cleared), 15..8 shade level
/// 0..31, 7..0 colour index RRGGGBBB.
using PackedPixel = uint32_t;

constexpr int32_t kScreenWidth = 240;   ///< screen columns, x 0..239 from the left
constexpr int32_t kScreenHeight = 320;  ///< screen rows, y 0..319 from the top
constexpr int32_t kScreenPixels = kScreenWidth * kScreenHeight;  ///< 76,800
constexpr int32_t kBackBufferBytes = kScreenPixels * 4;        ///< 307,200
constexpr int32_t kShadeTableBytes = 0x4000;                   ///< 8192 x u16
constexpr int32_t kReciprocalTableBytes = 0x8000;              ///< 8192 x u32
constexpr int32_t kContextBlockBytes =
    kShadeTableBytes + kReciprocalTableBytes + kBackBufferBytes;  ///< 356,352

/// Room for the rasterizer's working record, which each context holds; the
/// record itself is private to the engine (its sort keeps a texture pointer
/// for every deferred triangle).
struct RasterizerSpace {
  /// the record's bytes
  alignas(void*) unsigned char bytes[1024 + (kMaxSortedTriangles + 8) * sizeof(void*) + 70 * 4];
};

/// The drawing device: its back buffer and tables, projection and clip
/// planes, the rendering switches and the frame-rate counter. Made by
/// RenderContextCreate; the switches (1 = on) may be set at any time.
struct RenderContext {
  uint8_t wireframe;             ///< meshes as outlines
  uint8_t cullingOff;            ///< back faces drawn too
  uint8_t perspectiveTexturing;  ///< perspective-correct texturing where depth varies enough
  uint8_t minTexturedArea;       ///< textured triangles of less doubled area take the texture's average colour
  uint8_t faceColour;            ///< colour of untextured mesh faces (255 at creation)
  uint8_t faceShade;             ///< shade of mesh faces without their own (255)
  uint8_t alphaSorting;          ///< blended mesh faces deferred and drawn farthest first
  uint8_t texturesOff;           ///< meshes drawn untextured
  uint8_t textColour;            ///< DrawText's colour (255)
  uint8_t lineColour;            ///< DrawLine's colour (255)
  uint8_t textShade;             ///< DrawText's shade 0..255 (255)
  uint8_t lineShade;             ///< DrawLine's shade 0..255 (255)
  uint8_t spriteShade;           ///< the sprites' shade 0..255 (255)
  int32_t focalLength;           ///< screen pixels per unit of x over depth, from the field of view
  int32_t near;           ///< view z of the near limit, -4095..-64
  int32_t far;            ///< view z of the far limit, <= near
  int32_t bottomPlane[3]; ///< Q14 x, y, z coefficients
  int32_t topPlane[3];     ///< as bottomPlane
  int32_t leftPlane[3];    ///< as bottomPlane
  int32_t rightPlane[3];   ///< as bottomPlane
  const Transform* camera;  ///< world to view; owned by the caller
  int32_t frameCount;      ///< frames presented
  PackedPixel* backBuffer; ///< 240 x 320 words, row 0 at the top, inside the block
  int32_t perspectiveThreshold;  ///< with perspectiveTexturing: the inverse-depth step beyond which it applies
  RasterizerSpace rasterizer;    ///< the engine's private rasterizer record
  uint16_t* shadeTable;   ///< start of the context's block
  int32_t fpsMilliseconds; ///< DrawFps: time counted so far
  int32_t fpsFrames;       ///< DrawFps: frames counted so far
  char fpsText[16];        ///< DrawFps: the text it shows
};

// Render context and projection.

/// The 0..255 red, green and blue of palette colour `index` (RRGGGBBB).
void PaletteColour(uint8_t index, int32_t& red, int32_t& green, int32_t& blue);
/// Writes the 32 shade levels of one colour (0..255 each) as 16-bit screen
/// pixels, every 256th entry from `entry` on.
void BuildShadeRamp(uint16_t* entry, int32_t red, int32_t green, int32_t blue);
/// Creates a context: zeroes `ctx`, allocates its 356,352-byte block (shade
/// table, reciprocal table, back buffer) from the heap and lends the back
/// buffer to the decompressor. `near` and `far` are view z, negative in
/// front of the camera: near -4095..-64, far at or beyond near (-64, -4095
/// is usual); `fovDegrees` is the horizontal field of view, 8..120. Returns 1; 0 when
/// a limit is out of range or the heap is full. Free with RenderContextFree.
int RenderContextCreate(RenderContext& ctx, int32_t near, int32_t far, int32_t fovDegrees);
/// Gives the context's block back to the heap. Safe on a zeroed context.
void RenderContextFree(RenderContext& ctx);
/// Sets new near and far limits (view z, as RenderContextCreate takes
/// them). Returns 1, or 0 and keeps the old ones when they are out of range.
int SetDepthRange(RenderContext& ctx, int32_t near, int32_t far);
/// Sets the horizontal field of view in degrees (8..120) and the focal
/// length and clip planes that follow from it. Returns the half angle (8192
/// per turn), 0 when the angle is refused.
Angle SetFieldOfView(RenderContext& ctx, int32_t fovDegrees);
/// The ClipCode bits of a view-space point: which planes it lies outside.
int32_t ClipCode(const RenderContext& ctx, const Vec3& view);
/// Projects a view-space point. Returns its ClipCode bits (0: on screen,
/// inside the depth range). When the point lies beyond the near limit,
/// fills out.x and out.y (screen pixels) and out.z (depth, -view z);
/// otherwise leaves `out` alone.
int32_t ProjectPoint(const RenderContext& ctx, const Vec3& view, Vec3& out);
/// 1 when any part of the box with these eight world-space corners may be
/// visible through ctx.camera, 0 when all lie outside one plane.
int BoxVisible(const RenderContext& ctx, const Vec3 corners[8]);

/// The projection that ProjectPoint and the mesh vertex pass share. The
/// scale of a view point at depth (1..8191, inside the depth range) is the
/// focal length over that depth in 16.16, taken from the reciprocal table.
inline int32_t ProjectionScale(int32_t focalLength, const uint32_t* reciprocal, int32_t depth) {
  return static_cast<int32_t>((static_cast<uint32_t>(focalLength) * reciprocal[depth]) >> 6);
}

/// The screen position of view point p under scale, and the ClipCode screen
/// edge bits of that position (right, left, top, bottom).
inline int32_t ProjectOntoScreen(const Vec3& p, int32_t scale, int32_t& x, int32_t& y) {
  x = (MulWrap(p.x, scale) >> 16) + 120;
  y = 160 - (MulWrap(p.y, scale) >> 16);
  int32_t code = 0;
  if (x >= kScreenWidth) code |= kClipRight;
  if (x < 0) code |= kClipLeft;
  if (y < 0) code |= kClipTop;
  if (y >= kScreenHeight) code |= kClipBottom;
  return code;
}

/// The facing rule of every screen triangle, from twice its signed area:
/// front faces (negative area) are drawn, back faces only when they are not
/// culled, and a zero area never.
inline bool FacingDrawn(int64_t area, bool cull) { return area != 0 && (area < 0 || !cull); }

/// Present: converts the back buffer into this frame's frame buffer
/// (g_env->frameBuffer, in the display's layout) and clears the back buffer
/// to `colourIndex` for the next frame. The last call of a frame.
void PresentBackBuffer(RenderContext& ctx, int32_t colourIndex);

// 2D drawing and text.

/// The built-in text font: 96 glyphs for codes 32..127, 11 rows of one byte
/// each (bit j = column j from the left); characters are 8 pixels apart.
extern const uint8_t FontTable[96 * 11];
/// Writes one back-buffer word at screen (x, y); nothing off the screen.
void PutPixel(RenderContext& ctx, int32_t x, int32_t y, PackedPixel word);
/// Draws a depth-tested line between two screen points (x, y in pixels,
/// z the depth 64..4095) in ctx.lineColour and ctx.lineShade.
void DrawLine(RenderContext& ctx, const Vec3& a, const Vec3& b);
/// Writes `text` with its top-left corner at screen (x, y) in the built-in
/// font (8 pixels a character, 11 rows), colour ctx.textColour, above
/// everything drawn. Stops at a code below 32 or above 127. Returns the x
/// after the last character.
int32_t DrawText(RenderContext& ctx, const char* text, int32_t x, int32_t y);
/// Counts a frame of g_env->frameMs milliseconds and writes the frame rate
/// of the last frames in the top-left corner. Shows nothing useful unless
/// the armlet sets frameMs each frame.
void DrawFps(RenderContext& ctx);
/// Fills the back buffer with `colourIndex` at full shade and no depth.
void ClearBackBuffer(RenderContext& ctx, int32_t colourIndex);
/// Copies `texture` upright into the back buffer with its top-left corner
/// at screen (x, y), in ctx.spriteShade, by the texture's drawMode (0
/// opaque, 1 texel 0 transparent, 2 blended, 3 both); clipped to the screen.
void DrawSprite(RenderContext& ctx, const Texture* texture, int32_t x, int32_t y);
/// The same, scaled by `scale` / 256.
void DrawScaledSprite(RenderContext& ctx, const Texture* texture, int32_t x, int32_t y,
                      int32_t scale);
/// The texture stretched over the screen rectangle from topLeft to
/// bottomRight (x, y in pixels), depth-tested at `depth` (64..4095).
void DrawDepthSprite(RenderContext& ctx, const Texture* texture, const Vec3* topLeft,
                     const Vec3* bottomRight, int32_t depth);

// Triangle entry points.

/// Draws a screen triangle in palette colour `colourIndex` (RRGGGBBB), its
/// vertex shades (0..255) blended across it. `blend` 0 is opaque; any other
/// value mixes it half and half with what lies behind. Front faces run
/// counter-clockwise on the screen; back faces are drawn only with
/// ctx.cullingOff. A triangle wholly outside one screen edge or the depth
/// range draws nothing.
void DrawTriangle(RenderContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c, int32_t colourIndex, int32_t blend);
/// Draws a screen triangle with `texture` mapped by the vertices' u and v
/// (256 = one texture size), lit by their shades; as the colour form
/// otherwise.
void DrawTriangle(RenderContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c, const Texture* texture);
/// Sizes the mesh pipeline's vertex store (the most vertices one mesh may
/// have; 0 frees it) and the sort buffer for deferred (transparent)
/// triangles (0..kMaxSortedTriangles; 0 frees it), from the
/// heap; RenderContextFree frees both. Returns 1, or 0 when a count is out
/// of range or the heap is full.
int SetRenderBuffers(RenderContext& ctx, int32_t maxVertices, int32_t maxSorted);
/// Empties the sort buffer of deferred triangles without drawing them.
void ResetSortedTriangles(RenderContext& ctx);
/// Draws the deferred triangles, farthest first, and empties the buffer.
void FlushSortedTriangles(RenderContext& ctx);

}  // namespace tessalo
