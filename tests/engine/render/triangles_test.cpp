// The render context's triangle entry points: the render buffers they draw
// through, and DrawTriangle's culling, clip-code rejection and blending.
#include "tests/engine/raster/raster_fixture.h"

#include <vector>

using namespace tessalo;

TEST_F(RasterTest, RenderBuffersAreSizedReplacedAndFreed) {
  EXPECT_EQ(SetRenderBuffers(ctx_, 500, 0), 1);
  EXPECT_NE(R().vertexStore, nullptr);
  EXPECT_EQ(R().vertexCapacity, 500);
  EXPECT_EQ(R().sortBuffer, nullptr);
  EXPECT_EQ(R().sortCapacity, 0);
  EXPECT_EQ(SetRenderBuffers(ctx_, 20, 128), 1);
  EXPECT_EQ(R().sortCapacity, 128 * kSortItemHalfwords + 4);
  EXPECT_EQ(R().sortUsed, 4);
  // A failed allocation reports 0 and keeps the old store.
  ViewVertex* store = R().vertexStore;
  EXPECT_EQ(SetRenderBuffers(ctx_, 1 << 22, 128), 0);
  EXPECT_EQ(R().vertexStore, store);
  EXPECT_EQ(SetRenderBuffers(ctx_, -1, 0), 0);
  EXPECT_EQ(SetRenderBuffers(ctx_, 0, 0), 1);
  EXPECT_EQ(R().vertexStore, nullptr);
  EXPECT_EQ(R().sortBuffer, nullptr);
  EXPECT_EQ(SystemHeap().bytesInUse, 0);
}

TEST_F(RasterTest, RenderContextFreeReleasesEachRenderBufferOnce) {
  ASSERT_EQ(SetRenderBuffers(ctx_, 500, 0), 1);
  ASSERT_EQ(SetRenderBuffers(ctx_, 500, 128), 1);
  RenderContextFree(ctx_);
  EXPECT_EQ(SystemHeap().bytesInUse, 0);
  EXPECT_EQ(SystemHeap().badFrees, 0);
}

TEST_F(RasterTest, DrawTriangleCullsAndRejectsByClipCode) {
  struct Case {
    ScreenVertex a, b, c;
    int32_t codeA, codeB, codeC;
    uint8_t cullingOff;
    bool drawn;
  } cases[] = {
      {Vertex(10, 10), Vertex(50, 10), Vertex(10, 50), 0, 0, 0, 0, false},  // area +1600
      {Vertex(10, 10), Vertex(50, 10), Vertex(10, 50), 0, 0, 0, 1, true},
      {Vertex(10, 10), Vertex(10, 50), Vertex(50, 10), 0, 0, 0, 0, true},    // area -1600
      {Vertex(10, 10), Vertex(30, 30), Vertex(50, 50), 0, 0, 0, 1, false},   // collinear
      {Vertex(10, 10), Vertex(10, 50), Vertex(50, 10), 16, 0, 0, 0, false},  // beyond far
      {Vertex(10, 10), Vertex(10, 50), Vertex(50, 10), 0, 32, 0, 0, false},  // near
      {Vertex(10, 10), Vertex(10, 50), Vertex(50, 10), 1, 2, 0, 0, true},
      {Vertex(10, 10), Vertex(10, 50), Vertex(50, 10), 5, 4, 6, 0, false},  // all left
  };
  std::vector<uint8_t> texels(16 * 16, 0x66);
  Texture texture = MakeTexture(texels, 16, 16);
  for (const Case& k : cases) {
    ctx_.cullingOff = k.cullingOff;
    ScreenVertex a = k.a, b = k.b, c = k.c;
    a.clipCode = k.codeA;
    b.clipCode = k.codeB;
    c.clipCode = k.codeC;
    Clear();
    DrawTriangle(ctx_, a, b, c, 0x44, 0);
    EXPECT_EQ((At(15, 15) & 0xFFFF) == 0x1F44u, k.drawn);
    Clear();
    DrawTriangle(ctx_, a, b, c, &texture);
    EXPECT_EQ((At(15, 15) & 0xFF) == 0x66u, k.drawn);
  }
  Clear(0x00000F00);
  DrawTriangle(ctx_, Vertex(10, 10), Vertex(10, 50), Vertex(50, 10), 0xFF, 1);
  EXPECT_EQ(At(15, 15), 0x0000165Bu);  // blended: the stored depth stays
}

// The rasterizer reads a copy of the context's switches: a switch changed
// between two calls applies to the next one, through each entry point
// (triangles, lines, the sort's flush).
TEST_F(RasterTest, SwitchesSetBetweenCallsApplyToTheNextCall) {
  const ScreenVertex a = Vertex(10, 10), b = Vertex(10, 50), c = Vertex(50, 10);
  auto colours = [&] {
    std::vector<int32_t> seen(256, 0);
    for (uint32_t w : back_) seen[w & 0xFF] += w != 0;
    return seen;
  };
  DrawTriangle(ctx_, a, b, c, 0x1C, 0);
  const int32_t filled = colours()[0x1C];
  EXPECT_GT(filled, 700);  // about 40 x 40 / 2

  Clear();
  ctx_.wireframe = 1;
  ctx_.lineColour = 0x03;
  DrawTriangle(ctx_, a, b, c, 0x1C, 0);
  std::vector<int32_t> seen = colours();
  EXPECT_EQ(seen[0x1C], 0);
  EXPECT_GT(seen[0x03], 100);  // the three edges, about 40 pixels each
  EXPECT_LT(seen[0x03], filled / 4);

  Clear();
  ctx_.lineColour = 0x05;
  ctx_.lineShade = 0;
  DrawLine(ctx_, Vec3{0, 100, 100}, Vec3{100, 100, 100});
  EXPECT_EQ(CountWritten(), 100);
  EXPECT_EQ(At(50, 100) & 0xFFFF, 0x05u);  // shade level 0

  // Deferred triangles take the switches as they are at the flush.
  Clear();
  ASSERT_EQ(SetRenderBuffers(ctx_, 0, 16), 1);
  ctx_.wireframe = 0;
  DeferTriangle(R(), &a, &b, &c, 0x1C);
  ctx_.wireframe = 1;
  FlushSortedTriangles(ctx_);
  seen = colours();
  EXPECT_EQ(seen[0x1C], 0);
  EXPECT_GT(seen[0x05], 100);
}
