// The transparent-triangle sort: deferral, bucket order, capacity, textures.
#include "raster_fixture.h"

using namespace tessalo;

namespace {

class SortTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    ASSERT_EQ(SetRenderBuffers(ctx_, 0, 16), 1);
  }
  void TearDown() override { SetRenderBuffers(ctx_, 0, 0); }

  // A triangle over the pixel (50, 50) at the given depth.
  static Tri At50(int32_t depth, int32_t shade) {
    return {Vertex(40, 40, depth, shade), Vertex(40, 70, depth, shade),
            Vertex(70, 40, depth, shade)};
  }
  void Defer(const Tri& t, Surface surface) { DeferTriangle(R(), &t.a, &t.b, &t.c, surface); }
};

// Blending white at full shade and black at shade 0 over a cleared pixel:
// the result tells which was drawn first.
constexpr uint32_t kWhiteThenBlack = 0x0709;
constexpr uint32_t kBlackThenWhite = 0x0F5B;

}  // namespace

TEST_F(SortTest, SameBucketDrawsInDeferralOrderAndFartherBucketsFirst) {
  struct Case {
    int32_t whiteDepth, blackDepth;
    bool whiteDeferredFirst;
    uint32_t expected;
  } cases[] = {
      {500, 500, true, kWhiteThenBlack},
      {500, 500, false, kBlackThenWhite},
      {1000, 100, false, kWhiteThenBlack},  // white farther: drawn first anyway
      {100, 1000, true, kBlackThenWhite},
  };
  for (const Case& k : cases) {
    Clear();
    Tri white = At50(k.whiteDepth, 255), black = At50(k.blackDepth, 0);
    if (k.whiteDeferredFirst) {
      Defer(white, 0xFF);
      Defer(black, 0x00);
    } else {
      Defer(black, 0x00);
      Defer(white, 0xFF);
    }
    EXPECT_EQ(CountWritten(), 0);  // nothing drawn before the flush
    FlushSortedTriangles(ctx_);
    EXPECT_EQ(At(50, 50), k.expected) << k.whiteDepth << " " << k.blackDepth;
    EXPECT_EQ(R().sortUsed, 4);
  }
}

TEST_F(SortTest, DeferredTrianglesDrawAsDirectBlendedOnes) {
  std::vector<uint8_t> texels(32 * 32);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7);
  // A texture record outside the heap, as some demos keep them.
  Texture texture = MakeTexture(texels, 32, 32, 2);
  const Tri tris[] = {
      {Vertex(-20, 30, 300, 40, 10, 20), Vertex(100, -15, 320, 200, 300, 0),
       Vertex(60, 250, 900, 120, 0, 700)},
      {Vertex(200, 100, 2000, 255, 0, 0), Vertex(230, 300, 2000, 0, 256, 256),
       Vertex(120, 310, 2000, 128, 0, 256)},
  };
  for (Surface surface : {Surface{0x93}, TextureSurface(&texture)}) {
    Clear(0x00000123);
    for (const Tri& t : tris) RasterizeTriangle(R(), &t.a, &t.b, &t.c, surface, 1);
    std::vector<uint32_t> direct = back_;
    Clear(0x00000123);
    for (const Tri& t : tris) Defer(t, surface);
    DrawSortedTriangles(R());
    EXPECT_EQ(back_, direct);
  }
}

TEST_F(SortTest, FlushWithNothingDeferredChangesNothingAndResetDrops) {
  Clear(0x00000777);
  FlushSortedTriangles(ctx_);
  EXPECT_EQ(CountWritten(0x00000777), 0);
  Defer(At50(500, 255), 0xFF);
  ResetSortedTriangles(ctx_);
  FlushSortedTriangles(ctx_);
  EXPECT_EQ(CountWritten(0x00000777), 0);
}

TEST_F(SortTest, BufferForNTrianglesKeepsTheFirstN) {
  ASSERT_EQ(SetRenderBuffers(ctx_, 0, 2), 1);
  Tri t[3] = {{Vertex(0, 0), Vertex(0, 10), Vertex(10, 0)},
              {Vertex(50, 0), Vertex(50, 10), Vertex(60, 0)},
              {Vertex(100, 0), Vertex(100, 10), Vertex(110, 0)}};
  for (const Tri& k : t) Defer(k, 0xFF);
  FlushSortedTriangles(ctx_);
  EXPECT_NE(At(1, 1), 0u);
  EXPECT_NE(At(51, 1), 0u);
  EXPECT_EQ(At(101, 1), 0u);
  // Without a sort buffer everything is dropped.
  ASSERT_EQ(SetRenderBuffers(ctx_, 0, 0), 1);
  Clear();
  Defer(t[0], 0xFF);
  FlushSortedTriangles(ctx_);
  EXPECT_EQ(CountWritten(), 0);
}

TEST_F(SortTest, LargestBufferKeepsEveryOffsetWithinSixteenBits) {
  // The texture is a 32-bit reference in the item: the same cap on every host.
  EXPECT_EQ(kSortItemHalfwords, 22);
  EXPECT_EQ(kMaxSortedTriangles, 2979);
  ASSERT_EQ(SetRenderBuffers(ctx_, 0, 2980), 0);
  ASSERT_EQ(SetRenderBuffers(ctx_, 0, kMaxSortedTriangles + 1), 0);
  ASSERT_EQ(SetRenderBuffers(ctx_, 0, kMaxSortedTriangles), 1);
  Tri t = At50(500, 255);
  for (int32_t i = 0; i < kMaxSortedTriangles + 5; ++i) Defer(t, 0xFF);
  EXPECT_EQ(R().sortUsed, 4 + kMaxSortedTriangles * kSortItemHalfwords);
  EXPECT_EQ(R().buckets[(1500 * 85) >> 12].tail,
            4 + (kMaxSortedTriangles - 1) * kSortItemHalfwords);
  FlushSortedTriangles(ctx_);
  EXPECT_NE(At(50, 50), 0u);
}

// Deferred textured triangles come back with their own textures, however
// they interleave, and however many distinct textures one sort holds: only
// a full buffer drops a triangle.
TEST_F(SortTest, TexturesComeBackThroughTheirReferences) {
  constexpr int kDistinct = 300;  // more than the 256 slots the table once had
  ASSERT_EQ(SetRenderBuffers(ctx_, 0, kDistinct + 8), 1);
  std::vector<std::vector<uint8_t>> texels;
  std::vector<Texture> textures;
  for (int i = 0; i < kDistinct; ++i) texels.push_back(std::vector<uint8_t>(64 * 64, uint8_t(20 + i % 200)));
  for (int i = 0; i < kDistinct; ++i) textures.push_back(MakeTexture(texels[i], 64, 64));
  struct Case {
    int x;        // a 10-pixel triangle at (x, 10)
    int texture;  // -1: white, blended over the cleared buffer
  } cases[] = {{10, 0}, {30, 1}, {50, -1}, {70, 0}, {90, 1}};
  for (const Case& c : cases) {
    Tri t{Vertex(c.x, 10, 500, 255), Vertex(c.x, 30, 500, 255), Vertex(c.x + 20, 10, 500, 255)};
    Defer(t, c.texture < 0 ? Surface{0xFF} : TextureSurface(&textures[size_t(c.texture)]));
  }
  FlushSortedTriangles(ctx_);
  for (const Case& c : cases) {
    if (c.texture < 0) {
      EXPECT_NE(At(c.x + 2, 12), 0u) << c.x;
    } else {
      EXPECT_EQ(At(c.x + 2, 12) & 0xFF, uint32_t(20 + c.texture)) << c.x;
    }
  }
  // 300 triangles, each with a texture of its own, and a colour one: all
  // are drawn, each with its own texture.
  Clear();
  for (int i = 0; i < kDistinct; ++i) {
    const int x = i % 24 * 10, y = 40 + i / 24 * 12;
    Tri t{Vertex(x, y, 500, 255), Vertex(x, y + 10, 500, 255), Vertex(x + 10, y, 500, 255)};
    Defer(t, TextureSurface(&textures[size_t(i)]));
  }
  Tri colour{Vertex(200, 300, 500, 255), Vertex(200, 310, 500, 255), Vertex(210, 300, 500, 255)};
  Defer(colour, 0xFF);
  EXPECT_EQ(R().sortTextureCount, kDistinct);
  FlushSortedTriangles(ctx_);
  int drawn = 0;
  for (int i = 0; i < kDistinct; ++i) {
    const uint32_t pixel = At(i % 24 * 10 + 1, 40 + i / 24 * 12 + 1);
    EXPECT_EQ(pixel & 0xFF, uint32_t(20 + i % 200)) << "triangle " << i;
    drawn += pixel != 0 && (pixel & 0xFF) == uint32_t(20 + i % 200);
  }
  EXPECT_EQ(drawn, kDistinct);
  EXPECT_NE(At(201, 301), 0u);
  EXPECT_EQ(R().sortTextureCount, 0);
}

TEST_F(SortTest, DepthsOutsideTheContextRangeStayWithinTheBucketTable) {
  uint16_t* buffer = R().sortBuffer;
  Defer(At50(8000, 255), 0xFF);  // bucket 498 without the guard
  Defer(At50(-3000, 255), 0xFF);
  EXPECT_EQ(R().sortBuffer, buffer);
  EXPECT_NE(R().buckets[255].head, 0);
  EXPECT_NE(R().buckets[0].head, 0);
  FlushSortedTriangles(ctx_);
  EXPECT_NE(At(50, 50), 0u);  // the far one is drawn; the negative depths are not
  EXPECT_EQ(R().sortUsed, 4);
}
