#include <cstdint>

#include "engine/math/transform.h"
#include "engine/render/render_internal.h"
#include "render_fixture.h"
#include "resources/pak.h"
#include "resources/sortz.h"
#include "resources/sortz_state.h"

using namespace tessalo;

namespace {

uint16_t Rgb565(int r, int g, int b) {
  return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

}  // namespace

TEST_F(HeapAndEnv, CreateRefusesDepthRangeAndFieldOfViewOutOfRange) {
  struct Case {
    int32_t near, far, fov;
  } const cases[] = {
      {-63, -4095, 60},   // near too close
      {-64, -4096, 60},   // far too far
      {-200, -100, 60},   // near beyond far
      {-64, -4095, 7},    {-64, -4095, 121},
      {0, -4095, 60},     {-64, 0, 60},
  };
  for (const Case& c : cases) {
    RenderContext ctx;
    EXPECT_EQ(RenderContextCreate(ctx, c.near, c.far, c.fov), 0)
        << c.near << " " << c.far << " " << c.fov;
    EXPECT_EQ(ctx.shadeTable, nullptr);  // nothing allocated
  }
  EXPECT_EQ(SystemHeap().bytesInUse, 0);
  // The limits themselves are accepted.
  RenderContext ctx;
  ASSERT_EQ(RenderContextCreate(ctx, -4095, -4095, 120), 1);
  RenderContextFree(ctx);
  ASSERT_EQ(RenderContextCreate(ctx, -64, -64, 8), 1);
  RenderContextFree(ctx);
}

TEST_F(HeapAndEnv, CreateFailsWhenTheBlockDoesNotFit) {
  std::vector<uint32_t> small(300000 / 4);
  ASSERT_TRUE(HeapInit(SystemHeap(), small.data(), 300000, nullptr));
  RenderContext ctx;
  EXPECT_EQ(RenderContextCreate(ctx, -64, -4095, 60), 0);
  EXPECT_EQ(ctx.backBuffer, nullptr);
}

TEST_F(HeapAndEnv, CreateFailsWhenTheDecompressorNeedsMoreThanTheBackBuffer) {
  // An archive whose trailing word asks for a larger work area.
  uint8_t archive[8] = {0, 0, 0, 0, 0x01, 0xB0, 0x04, 0x00};  // 307,201
  PakSetup(PakSystem(), nullptr, archive, sizeof archive);
  RenderContext ctx;
  EXPECT_EQ(RenderContextCreate(ctx, -64, -4095, 60), 0);
  EXPECT_EQ(env_.statusSortz, kSortzBlockSmall);
  EXPECT_NE(ctx.shadeTable, nullptr);  // the block stays until freed
  RenderContextFree(ctx);
  EXPECT_EQ(SystemHeap().bytesInUse, 0);
  PakSetup(PakSystem(), nullptr, nullptr, 0);
  SortzClearWorkBlock();
}

TEST_F(ContextTest, CreationSetsTheDocumentedState) {
  EXPECT_EQ(ctx_.focalLength, 208);
  EXPECT_EQ(ctx_.near, -64);
  EXPECT_EQ(ctx_.far, -4095);
  // One block: shade table, reciprocal table, back buffer.
  uint8_t* block = reinterpret_cast<uint8_t*>(ctx_.shadeTable);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(ReciprocalTable), block + 0x4000);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(ctx_.backBuffer), block + 0xC000);
  EXPECT_EQ(SystemHeap().bytesInUse >= 356352, true);
  for (int32_t i = 0; i < kScreenPixels; ++i) ASSERT_EQ(ctx_.backBuffer[i], 0u) << i;
  // The decompressor works in the back buffer.
  EXPECT_EQ(SortzSystemState().workBlock, reinterpret_cast<uint8_t*>(ctx_.backBuffer));
  EXPECT_EQ(SortzSystemState().workBlockSize, 307200u);
  EXPECT_EQ(RasterizerOf(ctx_).backBuffer, ctx_.backBuffer);
  const uint8_t colours[] = {ctx_.faceColour, ctx_.faceShade, ctx_.textColour, ctx_.lineColour,
                             ctx_.textShade,  ctx_.lineShade, ctx_.spriteShade};
  for (uint8_t c : colours) EXPECT_EQ(c, 255);
  EXPECT_EQ(ctx_.wireframe | ctx_.cullingOff | ctx_.perspectiveTexturing | ctx_.minTexturedArea |
                ctx_.alphaSorting | ctx_.texturesOff,
            0);
  EXPECT_EQ(ctx_.camera, nullptr);
  EXPECT_EQ(ctx_.frameCount, 0);
  EXPECT_EQ(ctx_.fpsText[0], 0);
}

TEST_F(ContextTest, FreeReleasesEverythingAndLeavesNoPointerIntoTheBlock) {
  RasterizerOf(ctx_).sortBuffer = static_cast<uint16_t*>(Malloc(64));
  RenderContextFree(ctx_);
  EXPECT_EQ(SystemHeap().bytesInUse, 0);
  EXPECT_EQ(ReciprocalTable, nullptr);
  EXPECT_EQ(SortzSystemState().workBlock, nullptr);  // no decoding into freed memory
  EXPECT_EQ(ctx_.backBuffer, nullptr);
  EXPECT_EQ(ctx_.faceColour, 0);
  EXPECT_EQ(Reciprocal(100), 0x400000u / 100);  // still answers after the free
  ASSERT_EQ(RenderContextCreate(ctx_, -64, -4095, 60), 1);  // for TearDown
}

TEST_F(ContextTest, FieldOfViewGivesHalfAngleFocalLengthAndPlanes) {
  struct Case {
    int32_t fov;
    Angle half;
    int32_t focal;
  } const cases[] = {{60, 682, 208}, {70, 796, 171}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetFieldOfView(ctx_, c.fov), c.half);
    EXPECT_EQ(ctx_.focalLength, c.focal);
    const int32_t s = Sin(c.half), co = Cos(c.half);
    EXPECT_EQ(ctx_.leftPlane[0], -co);
    EXPECT_EQ(ctx_.leftPlane[2], s);
    EXPECT_EQ(ctx_.rightPlane[0], co);
    EXPECT_EQ(ctx_.rightPlane[2], s);
  }
  SetFieldOfView(ctx_, 60);
  EXPECT_EQ(Sin(682), 8184);
  EXPECT_EQ(Cos(682), 14193);
  const Angle v = 856;
  EXPECT_EQ(ctx_.bottomPlane[1], -Cos(v));
  EXPECT_EQ(ctx_.bottomPlane[2], Sin(v));
  EXPECT_EQ(ctx_.topPlane[1], Cos(v));
  EXPECT_EQ(ctx_.topPlane[2], Sin(v));
  // Out of range: 0, and the projection is left as it was.
  EXPECT_EQ(SetFieldOfView(ctx_, 7), 0);
  EXPECT_EQ(SetFieldOfView(ctx_, 121), 0);
  EXPECT_EQ(ctx_.focalLength, 208);
}

TEST_F(ContextTest, SetDepthRangeRefusesWithoutChange) {
  EXPECT_EQ(SetDepthRange(ctx_, -100, -2000), 1);
  EXPECT_EQ(ctx_.near, -100);
  EXPECT_EQ(ctx_.far, -2000);
  EXPECT_EQ(SetDepthRange(ctx_, -63, -2000), 0);
  EXPECT_EQ(SetDepthRange(ctx_, -100, -4096), 0);
  EXPECT_EQ(SetDepthRange(ctx_, -300, -200), 0);
  EXPECT_EQ(ctx_.near, -100);
  EXPECT_EQ(ctx_.far, -2000);
}

// Every entry of the shade table against the channel rule
// min(255, c * (level + 1) / 32) of the palette colour.
TEST_F(ContextTest, ShadeTableHoldsEveryColourAtEveryLevel) {
  for (int32_t level = 0; level < 32; ++level) {
    for (int32_t index = 0; index < 256; ++index) {
      int32_t r, g, b;
      PaletteColour(static_cast<uint8_t>(index), r, g, b);
      auto ch = [&](int32_t c) { return std::min(255, c * (level + 1) / 32); };
      ASSERT_EQ(ctx_.shadeTable[level * 256 + index], Rgb565(ch(r), ch(g), ch(b)))
          << level << " " << index;
    }
  }
  // The palette's own colour at full shade; never black.
  EXPECT_EQ(ctx_.shadeTable[0x1FFF], 0xDFFF);  // red of 0xFF is 0xDF
  EXPECT_EQ(ctx_.shadeTable[0x1F00], Rgb565(0x1F, 0x1F, 0x1F));
  int32_t r, g, b;
  PaletteColour(0xFF, r, g, b);
  EXPECT_EQ(r, 0xDF);
  EXPECT_EQ(g, 0xFF);
  EXPECT_EQ(b, 0xFF);
  PaletteColour(0x52, r, g, b);  // 01 010 010
  EXPECT_EQ(r, 0x5F);
  EXPECT_EQ(g, 0x5F);
  EXPECT_EQ(b, 0x5F);
}

TEST_F(ContextTest, ReciprocalTableIsTheOneReciprocalReads) {
  EXPECT_EQ(ReciprocalTable[0], 0x400000u);
  EXPECT_EQ(ReciprocalTable[1], 0x400000u);
  EXPECT_EQ(ReciprocalTable[3], 0x400000u / 3);
  EXPECT_EQ(ReciprocalTable[8191], 512u);
  ReciprocalTable[777] = 12345;  // the routine must read this very table
  EXPECT_EQ(Reciprocal(777), 12345u);
  ReciprocalTable[777] = 0x400000u / 777;
}

// Exact screen positions. The reciprocals in the table are truncated, so the
// 16.16 scale is a little below focal length / depth (65533 for one unit per
// pixel at depth 208): an offset to the right or up comes out one pixel short
// of the ideal, one to the left or down lands on it, since the shift rounds
// toward minus infinity.
TEST_F(ContextTest, ProjectPointCentreDepthAndSides) {
  struct Case {
    Vec3 p;
    int32_t code;
    Vec3 out;
  } const cases[] = {
      {{0, 0, -100}, 0, {120, 160, 100}},
      {{0, 0, -64}, 0, {120, 160, 64}},       // at the near limit
      {{0, 0, -4095}, kClipFar, {120, 160, 4095}},
      {{100, 50, -208}, 0, {219, 111, 208}},  // focal 208: one unit per pixel at depth 208
      {{-100, -50, -208}, 0, {20, 210, 208}},
      {{1000, 0, -100}, kClipRight, {2199, 160, 100}},
      {{-1000, 0, -100}, kClipLeft, {-1960, 160, 100}},
      {{0, 1000, -100}, kClipTop, {120, -1919, 100}},
      {{0, -1000, -100}, kClipBottom, {120, 2240, 100}},
  };
  for (const Case& c : cases) {
    Vec3 out{-1, -1, -1};
    EXPECT_EQ(ProjectPoint(ctx_, c.p, out), c.code) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_EQ(out.x, c.out.x) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_EQ(out.y, c.out.y) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_EQ(out.z, c.out.z);
  }
}

TEST_F(ContextTest, ProjectPointInFrontOfTheNearLimitLeavesOutUntouched) {
  const Vec3 points[] = {{0, 0, -63}, {500, 0, -10}, {0, 0, 100}};
  for (const Vec3& p : points) {
    Vec3 out{7, 8, 9};
    const int32_t code = ProjectPoint(ctx_, p, out);
    EXPECT_EQ(code & kClipNear, kClipNear);
    EXPECT_EQ(code, ClipCode(ctx_, p));
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, 8);
    EXPECT_EQ(out.z, 9);
  }
}

// Beyond the far limit a point carries the far bit and is scaled by the
// reciprocal alone, without the focal factor: callers refuse such points.
TEST_F(ContextTest, ProjectPointBeyondTheFarLimitUsesTheBareReciprocal) {
  Vec3 out;
  const int32_t scale = static_cast<int32_t>(Reciprocal(5000));
  EXPECT_EQ(ProjectPoint(ctx_, {2500, -2500, -5000}, out), kClipFar);
  EXPECT_EQ(out.x, 120 + ((2500 * scale) >> 16));
  EXPECT_EQ(out.y, 160 - ((-2500 * scale) >> 16));
  EXPECT_EQ(out.z, 5000);
}

TEST_F(ContextTest, ClipCodeMarksEachPlane) {
  struct Case {
    Vec3 p;
    int32_t code;
  } const cases[] = {
      {{0, 0, -100}, 0},
      {{0, 0, -63}, kClipNear},
      {{0, 0, -4096}, kClipFar},
      {{-1000, 0, -100}, kClipLeft},
      {{1000, 0, -100}, kClipRight},
      {{0, 1000, -100}, kClipTop},
      {{0, -1000, -100}, kClipBottom},
      {{1000, 1000, -100}, kClipRight | kClipTop},
      {{-1000, -1000, -5000}, kClipFar},  // inside the side planes at that depth
      {{0, 0, 100}, kClipNear | kClipTop | kClipBottom | kClipLeft | kClipRight},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClipCode(ctx_, c.p), c.code) << c.p.x << " " << c.p.y << " " << c.p.z;
  }
  // The side planes agree with the projected screen edges within a pixel.
  for (int32_t x = -300; x <= 300; x += 7) {
    Vec3 out;
    const Vec3 p{x, 0, -250};
    ProjectPoint(ctx_, p, out);
    const int32_t code = ClipCode(ctx_, p);
    if (out.x < -1) {
      EXPECT_EQ(code, kClipLeft) << x;
    }
    if (out.x > 240) {
      EXPECT_EQ(code, kClipRight) << x;
    }
    if (out.x >= 1 && out.x < 239) {
      EXPECT_EQ(code, 0) << x;
    }
  }
  for (int32_t y = -400; y <= 400; y += 7) {
    Vec3 out;
    const Vec3 p{0, y, -250};
    ProjectPoint(ctx_, p, out);
    const int32_t code = ClipCode(ctx_, p);
    if (out.y < -1) {
      EXPECT_EQ(code, kClipTop) << y;
    }
    if (out.y > 320) {
      EXPECT_EQ(code, kClipBottom) << y;
    }
    if (out.y >= 1 && out.y < 319) {
      EXPECT_EQ(code, 0) << y;
    }
  }
}

TEST_F(ContextTest, BoxVisibleNeedsOneCommonOutsidePlaneToReject) {
  Transform camera;
  TransformIdentity(camera);
  ctx_.camera = &camera;
  auto box = [](int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1) {
    std::vector<Vec3> c;
    for (int i = 0; i < 8; ++i) c.push_back({i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0});
    return c;
  };
  EXPECT_EQ(BoxVisible(ctx_, box(-10, -10, 10, 10, 10, 50).data()), 0);      // behind
  EXPECT_EQ(BoxVisible(ctx_, box(-10, -10, -200, 10, 10, 50).data()), 1);    // one corner in view
  EXPECT_EQ(BoxVisible(ctx_, box(500, -10, -200, 600, 10, -100).data()), 0); // right of view
  EXPECT_EQ(BoxVisible(ctx_, box(-10, -10, -9000, 10, 10, -8000).data()), 0);// beyond far
  // Wider than the view on both sides with no corner inside: may be visible.
  EXPECT_EQ(BoxVisible(ctx_, box(-5000, -10, -300, 5000, 10, -200).data()), 1);
  // The camera moves the box into view.
  TransformMove(camera, 0, 0, -300);
  EXPECT_EQ(BoxVisible(ctx_, box(-10, -10, 10, 10, 10, 50).data()), 1);
}
