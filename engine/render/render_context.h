// The drawing device: back buffer, shade table, reciprocal table,
// projection and clip planes, the rendering switches, the embedded
// rasterizer and the frame-rate counter. Also the 2D drawing operations,
// the present and the triangle entry points of the context.
#pragma once
#include <cstdint>

#include "engine/math/fixed_math.h"
#include "engine/math/transform.h"
#include "engine/raster/raster.h"
#include "engine/render/texture.h"

namespace tessalo {

// PackedPixel: bits 31..16 inverse depth (0 = cleared), 15..8 shade level
// 0..31, 7..0 colour index RRGGGBBB.
using PackedPixel = uint32_t;

constexpr int32_t kScreenWidth = 240;
constexpr int32_t kScreenHeight = 320;
constexpr int32_t kScreenPixels = kScreenWidth * kScreenHeight;
constexpr int32_t kBackBufferBytes = kScreenPixels * 4;        // 307,200
constexpr int32_t kShadeTableBytes = 0x4000;                   // 8192 x u16
constexpr int32_t kReciprocalTableBytes = 0x8000;              // 8192 x u32
constexpr int32_t kContextBlockBytes =
    kShadeTableBytes + kReciprocalTableBytes + kBackBufferBytes;  // 356,352

// ClipCode bits.
enum : int32_t {
  kClipBottom = 1,
  kClipTop = 2,
  kClipLeft = 4,
  kClipRight = 8,
  kClipFar = 16,
  kClipNear = 32,
};

// Room for the rasterizer's working record, which each context holds; the
// record itself is private to the engine (its sort keeps a texture pointer
// for every deferred triangle).
struct RasterizerSpace {
  alignas(void*) unsigned char bytes[1024 + (kMaxSortedTriangles + 8) * sizeof(void*) + 40 * 4];
};

struct RenderContext {
  uint8_t wireframe;
  uint8_t cullingOff;
  uint8_t perspectiveTexturing;
  uint8_t minTexturedArea;
  uint8_t faceColour;
  uint8_t faceShade;
  uint8_t alphaSorting;
  uint8_t texturesOff;
  uint8_t textColour;
  uint8_t lineColour;
  uint8_t textShade;
  uint8_t lineShade;
  uint8_t spriteShade;
  int32_t focalLength;
  int32_t near;           // view z of the near limit, -4095..-64
  int32_t far;            // view z of the far limit, <= near
  int32_t bottomPlane[3]; // Q14 x, y, z coefficients
  int32_t topPlane[3];
  int32_t leftPlane[3];
  int32_t rightPlane[3];
  const Transform* camera;  // world to view; owned by the caller
  int32_t frameCount;
  PackedPixel* backBuffer;
  int32_t perspectiveThreshold;
  RasterizerSpace rasterizer;
  uint16_t* shadeTable;   // start of the context's block
  int32_t fpsMilliseconds;
  int32_t fpsFrames;
  char fpsText[16];
};

// Render context and projection.
void PaletteColour(uint8_t index, int32_t& red, int32_t& green, int32_t& blue);
void BuildShadeRamp(uint16_t* entry, int32_t red, int32_t green, int32_t blue);
int RenderContextCreate(RenderContext& ctx, int32_t near, int32_t far, int32_t fovDegrees);
void RenderContextFree(RenderContext& ctx);
int SetDepthRange(RenderContext& ctx, int32_t near, int32_t far);
Angle SetFieldOfView(RenderContext& ctx, int32_t fovDegrees);
int32_t ClipCode(const RenderContext& ctx, const Vec3& view);
int32_t ProjectPoint(const RenderContext& ctx, const Vec3& view, Vec3& out);
int BoxVisible(const RenderContext& ctx, const Vec3 corners[8]);

// The projection that ProjectPoint and the mesh vertex pass share. The
// scale of a view point at depth (1..8191, inside the depth range) is the
// focal length over that depth in 16.16, taken from the reciprocal table.
inline int32_t ProjectionScale(int32_t focalLength, const uint32_t* reciprocal, int32_t depth) {
  return static_cast<int32_t>((static_cast<uint32_t>(focalLength) * reciprocal[depth]) >> 6);
}

// The screen position of view point p under scale, and the ClipCode screen
// edge bits of that position (right, left, top, bottom).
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

// The facing rule of every screen triangle, from twice its signed area:
// front faces (negative area) are drawn, back faces only when they are not
// culled, and a zero area never.
inline bool FacingDrawn(int64_t area, bool cull) { return area != 0 && (area < 0 || !cull); }

// Present: converts the back buffer into the frame buffer and clears it.
void PresentBackBuffer(RenderContext& ctx, int32_t colourIndex);

// 2D drawing and text.
extern const uint8_t FontTable[96 * 11];
void PutPixel(RenderContext& ctx, int32_t x, int32_t y, PackedPixel word);
void DrawLine(RenderContext& ctx, const Vec3& a, const Vec3& b);
int32_t DrawText(RenderContext& ctx, const char* text, int32_t x, int32_t y);
void DrawFps(RenderContext& ctx);
void ClearBackBuffer(RenderContext& ctx, int32_t colourIndex);

// Triangle entry points.
void DrawTriangle(RenderContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c, int32_t colourIndex, int32_t blend);
void DrawTriangle(RenderContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c, const Texture* texture);
int SetRenderBuffers(RenderContext& ctx, int32_t maxVertices, int32_t maxSorted);
void ResetSortedTriangles(RenderContext& ctx);
void FlushSortedTriangles(RenderContext& ctx);

}  // namespace tessalo
