// The render context: creation of the drawing device (one block holding the
// shade table, the reciprocal table and the back buffer), the shade table's
// colour ramps, and the projection and clipping of view-space points.
#include "engine/render/render_context.h"

#include "engine/render/render_internal.h"
#include "resources/sortz.h"
#include "resources/sortz_state.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

constexpr int32_t kNearest = -64;   // nearest allowed near limit (view z)
constexpr int32_t kFarthest = -4095;

bool DepthRangeValid(int32_t near, int32_t far) {
  return kFarthest <= far && far <= near && near <= kNearest;
}

// Dot product of a plane's two used coefficients with a point, wrapping as
// the 32-bit machine does.
int32_t PlaneSide(int32_t ca, int32_t a, int32_t cb, int32_t b) {
  return AddWrap(MulWrap(ca, a), MulWrap(cb, b));
}

}  // namespace

void PaletteColour(uint8_t index, int32_t& red, int32_t& green, int32_t& blue) {
  red = (index & 0xC0) | 0x1F;
  green = (((index >> 3) & 7) << 5) | 0x1F;
  blue = ((index & 7) << 5) | 0x1F;
}

// Writes the 32 shade levels of one colour, level 0 first, 256 entries apart.
// Each channel grows by channel / 32 per level in 16.16 fixed point.
void BuildShadeRamp(uint16_t* entry, int32_t red, int32_t green, int32_t blue) {
  const int32_t stepR = red * 2048, stepG = green * 2048, stepB = blue * 2048;
  int32_t accR = 0, accG = 0, accB = 0;
  for (int32_t level = 0; level < 32; ++level) {
    accR += stepR;
    accG += stepG;
    accB += stepB;
    int32_t r = accR >> 16, g = accG >> 16, b = accB >> 16;
    if (r > 255) r = 255;
    if (g > 255) g = 255;
    if (b > 255) b = 255;
    *entry = static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
    entry += 256;
  }
}

int RenderContextCreate(RenderContext& ctx, int32_t near, int32_t far, int32_t fovDegrees) {
  MemSet(&ctx, 0, sizeof(RenderContext));
  if (!DepthRangeValid(near, far)) return 0;
  ctx.near = near;
  ctx.far = far;
  if (SetFieldOfView(ctx, fovDegrees) == 0) return 0;

  uint8_t* block = static_cast<uint8_t*>(Malloc(kContextBlockBytes));
  if (block == nullptr) return 0;
  ctx.shadeTable = reinterpret_cast<uint16_t*>(block);
  ReciprocalTable = reinterpret_cast<uint32_t*>(block + kShadeTableBytes);
  ctx.backBuffer = reinterpret_cast<PackedPixel*>(block + kShadeTableBytes + kReciprocalTableBytes);
  MemSet(ctx.backBuffer, 0, kBackBufferBytes);

  RasterizerOf(ctx).backBuffer = ctx.backBuffer;
  RasterizerOf(ctx).avx2 = RasterAvx2Available() ? 1 : 0;
  ctx.faceColour = 255;
  ctx.faceShade = 255;
  ctx.textColour = 255;
  ctx.lineColour = 255;
  ctx.textShade = 255;
  ctx.lineShade = 255;
  ctx.spriteShade = 255;

  ReciprocalTableFill(ReciprocalTable);
  for (int32_t index = 0; index < 256; ++index) {
    int32_t red, green, blue;
    PaletteColour(static_cast<uint8_t>(index), red, green, blue);
    BuildShadeRamp(ctx.shadeTable + index, red, green, blue);
  }

  // Compressed files are decoded in the back buffer, so a demo loads its
  // files before it draws.
  return SortzSetWorkBlock(ctx.backBuffer, kBackBufferBytes) ? 1 : 0;
}

void RenderContextFree(RenderContext& ctx) {
  uint8_t* block = reinterpret_cast<uint8_t*>(ctx.shadeTable);
  if (block != nullptr) {
    // Neither the global reciprocal table nor the decompressor's work block
    // may point into a freed block (the decompressor then works on the heap).
    if (ReciprocalTable == reinterpret_cast<uint32_t*>(block + kShadeTableBytes)) {
      ReciprocalTable = nullptr;
    }
    if (SortzSystemState().workBlock == reinterpret_cast<uint8_t*>(ctx.backBuffer)) {
      SortzClearWorkBlock();
    }
    Free(block);
  }
  Free(RasterizerOf(ctx).vertexStore);
  Free(RasterizerOf(ctx).sortBuffer);
  MemSet(&ctx, 0, sizeof(RenderContext));
}

int SetDepthRange(RenderContext& ctx, int32_t near, int32_t far) {
  if (!DepthRangeValid(near, far)) return 0;
  ctx.near = near;
  ctx.far = far;
  return 1;
}

Angle SetFieldOfView(RenderContext& ctx, int32_t fovDegrees) {
  if (fovDegrees < 8 || fovDegrees > 120) return 0;
  const Angle half = (fovDegrees << 13) / 720;
  const int32_t s = static_cast<int16_t>(Sin(half));
  const int32_t c = static_cast<int16_t>(Cos(half));
  ctx.focalLength = (c * 120) / s;
  // The top and bottom planes follow the vertical half angle that the focal
  // length gives over the 160 rows above and below the centre.
  const Angle v = Atan2(ctx.focalLength, 160) + 1;
  const int32_t sv = Sin(v), cv = Cos(v);
  ctx.bottomPlane[0] = 0;
  ctx.bottomPlane[1] = -cv;
  ctx.bottomPlane[2] = sv;
  ctx.topPlane[0] = 0;
  ctx.topPlane[1] = cv;
  ctx.topPlane[2] = sv;
  ctx.leftPlane[0] = -c;
  ctx.leftPlane[1] = 0;
  ctx.leftPlane[2] = s;
  ctx.rightPlane[0] = c;
  ctx.rightPlane[1] = 0;
  ctx.rightPlane[2] = s;
  return half;
}

int32_t ClipCode(const RenderContext& ctx, const Vec3& p) {
  int32_t code = 0;
  if (p.z > ctx.near) code |= kClipNear;
  if (p.z < ctx.far) code |= kClipFar;
  if (PlaneSide(ctx.bottomPlane[1], p.y, ctx.bottomPlane[2], p.z) > 0) code |= kClipBottom;
  if (PlaneSide(ctx.topPlane[1], p.y, ctx.topPlane[2], p.z) > 0) code |= kClipTop;
  if (PlaneSide(ctx.leftPlane[0], p.x, ctx.leftPlane[2], p.z) > 0) code |= kClipLeft;
  if (PlaneSide(ctx.rightPlane[0], p.x, ctx.rightPlane[2], p.z) > 0) code |= kClipRight;
  return code;
}

int32_t ProjectPoint(const RenderContext& ctx, const Vec3& p, Vec3& out) {
  if (p.z > ctx.near) return ClipCode(ctx, p);
  const int32_t depth = SubWrap(0, p.z);
  // scale = focal length / depth in 16.16. Points beyond the far limit are
  // outside the reciprocal table's range: they take the reciprocal routine
  // without the focal factor and carry the far bit, which makes every caller
  // refuse them, so their screen position only feeds the side bits.
  int32_t scale;
  int32_t code;
  if (p.z > ctx.far) {
    scale = ProjectionScale(ctx.focalLength, ReciprocalTable, depth);
    code = 0;
  } else {
    scale = static_cast<int32_t>(Reciprocal(static_cast<uint32_t>(depth)));
    code = kClipFar;
  }
  out.z = depth;
  return code | ProjectOntoScreen(p, scale, out.x, out.y);
}

int BoxVisible(const RenderContext& ctx, const Vec3 corners[8]) {
  int32_t mask = 255;
  for (int32_t i = 0; i < 8; ++i) {
    Vec3 view;
    TransformPoint(*ctx.camera, corners[i], view);
    mask &= ClipCode(ctx, view);
    if (mask == 0) return 1;
  }
  return 0;
}

}  // namespace tessalo
