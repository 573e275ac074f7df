// The three sprite operations: copies clipped at every edge, scaling, the
// draw modes, the depth-tested stretch, and triangles drawn over sprites.
#include "tests/engine/raster/raster_fixture.h"

using namespace tessalo;

namespace {

class SpriteTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    // 32 x 32: texel (c, r) = 1 + c + 5 r mod 200, and 0 on the diagonal.
    texels_.resize(32 * 32);
    for (int32_t r = 0; r < 32; ++r) {
      for (int32_t c = 0; c < 32; ++c) {
        texels_[r * 32 + c] = static_cast<uint8_t>(c == r ? 0 : 1 + (c + 5 * r) % 200);
      }
    }
    sprite_ = MakeTexture(texels_, 32, 32);
  }
  uint32_t TexelWord(int32_t c, int32_t r) { return 0x1F00u | texels_[r * 32 + c]; }
  std::vector<uint8_t> texels_;
  Texture sprite_;
};

}  // namespace

TEST_F(SpriteTest, UnscaledSpriteCopiesAndClipsAtEveryEdge) {
  struct Case {
    int32_t x, y, count;
  } cases[] = {
      {10, 20, 32 * 32}, {-32, 0, 0}, {239, 0, 32},        {0, 319, 32},    {-31, -31, 1},
      {240, 0, 0},       {0, 320, 0}, {220, 300, 20 * 20}, {-100000, 5, 0}, {5, -100000, 0},
  };
  for (const Case& k : cases) {
    Clear(0x12345678);
    DrawSprite(ctx_, &sprite_, k.x, k.y);
    EXPECT_EQ(CountWritten(0x12345678), k.count) << k.x << ", " << k.y;
  }
  Clear();
  DrawSprite(ctx_, &sprite_, -3, 300);
  EXPECT_EQ(At(0, 300), TexelWord(3, 0));
  EXPECT_EQ(At(28, 319), TexelWord(31, 19));
}

TEST_F(SpriteTest, ScaledSpriteAt256EqualsUnscaledAndHalfScaleSkipsTexels) {
  DrawSprite(ctx_, &sprite_, -7, 290);
  std::vector<uint32_t> unscaled = back_;
  Clear();
  DrawScaledSprite(ctx_, &sprite_, -7, 290, 256);
  EXPECT_EQ(back_, unscaled);

  Clear();
  DrawScaledSprite(ctx_, &sprite_, 100, 100, 128);
  EXPECT_EQ(CountWritten(), 16 * 16);
  for (int32_t r = 0; r < 16; ++r) {
    for (int32_t c = 0; c < 16; ++c) ASSERT_EQ(At(100 + c, 100 + r), TexelWord(2 * c, 2 * r));
  }
  Clear();
  DrawScaledSprite(ctx_, &sprite_, 0, 0, 1024);  // 128 x 128, four pixels per texel
  EXPECT_EQ(At(127, 127), TexelWord(31, 31));
  EXPECT_EQ(At(5, 2), TexelWord(1, 0));
  Clear();
  DrawScaledSprite(ctx_, &sprite_, 10, 10, 0);
  DrawScaledSprite(ctx_, &sprite_, 10, 10, -256);
  DrawScaledSprite(ctx_, &sprite_, 10, 10, 4);  // smaller than one pixel
  EXPECT_EQ(CountWritten(), 0);
  DrawScaledSprite(ctx_, &sprite_, -5000, -5000, 0x7FFFFFFF);  // huge, covers the screen
  EXPECT_EQ(CountWritten(), 240 * 320);
}

TEST_F(SpriteTest, DrawModesKeyBlendOrDrawNothing) {
  const uint32_t background = 0x00770A49;
  for (uint8_t mode : {0, 1, 2, 3, 4, 200}) {
    sprite_.drawMode = mode;
    for (int kind = 0; kind < 3; ++kind) {
      Clear(background);
      Vec3 tl{10, 10, 0}, br{42, 42, 0};
      if (kind == 0) DrawSprite(ctx_, &sprite_, 10, 10);
      if (kind == 1) DrawScaledSprite(ctx_, &sprite_, 10, 10, 256);
      if (kind == 2) DrawDepthSprite(ctx_, &sprite_, &tl, &br, 100);
      uint32_t depthWord = kind == 2 ? (ReciprocalTable[100] & ~7u) << 13 : 0;
      uint32_t blended = ((TexelWord(1, 0) & BlendMask) + (background & BlendMask)) >> 1;
      uint32_t blendedKey = ((0x1F00 & BlendMask) + (background & BlendMask)) >> 1;
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " kind " << kind);
      switch (mode) {
        case 0:
          EXPECT_EQ(At(11, 10), depthWord | TexelWord(1, 0));
          EXPECT_EQ(At(10, 10), depthWord | 0x1F00u);
          break;
        case 1:
          EXPECT_EQ(At(11, 10), depthWord | TexelWord(1, 0));
          EXPECT_EQ(At(10, 10), background);
          break;
        case 2:
          EXPECT_EQ(At(11, 10), blended);
          EXPECT_EQ(At(10, 10), blendedKey);
          break;
        case 3:
          EXPECT_EQ(At(11, 10), blended);
          EXPECT_EQ(At(10, 10), background);
          break;
        default:
          EXPECT_EQ(CountWritten(background), 0);
      }
    }
  }
}

TEST_F(SpriteTest, DepthSpriteStretchesClipsAndYieldsToNearerGeometry) {
  Vec3 tl{-16, 300, 0}, br{48, 364, 0};  // twice the size, clipped left and below
  DrawDepthSprite(ctx_, &sprite_, &tl, &br, 1000);
  EXPECT_EQ(CountWritten(), 48 * 20);
  EXPECT_EQ(At(0, 300) & 0xFFFF, TexelWord(8, 0));
  EXPECT_EQ(At(47, 319) & 0xFFFF, TexelWord(31, 9));
  for (int32_t depth : {63, 4096}) {
    Clear();
    DrawDepthSprite(ctx_, &sprite_, &tl, &br, depth);
    EXPECT_EQ(CountWritten(), 0);
  }
  Vec3 empty{48, 300, 0};
  DrawDepthSprite(ctx_, &sprite_, &tl, &empty, 1000);
  Vec3 farTl{-2000000000, -2000000000, 0}, farBr{2000000000, 2000000000, 0};
  DrawDepthSprite(ctx_, &sprite_, &farTl, &farBr, 1000);  // too wide for 32 bits
  EXPECT_EQ(CountWritten(), 0);

  // A triangle at depth 80 stays in front of a sprite at depth 100, and a
  // sprite at the triangle's exact inverse depth does not win either.
  Draw(Vertex(0, 0, 80), Vertex(0, 100, 80), Vertex(100, 0, 80), 0x11);
  Vec3 a{0, 0, 0}, b{64, 64, 0};
  DrawDepthSprite(ctx_, &sprite_, &a, &b, 100);
  EXPECT_EQ(At(20, 20) & 0xFF, 0x11u);
  EXPECT_EQ(At(90, 20) & 0xFF, 0u);  // beyond the sprite
  EXPECT_NE(At(60, 60), 0u);         // sprite where the triangle is not
  DrawDepthSprite(ctx_, &sprite_, &a, &b, 80);
  EXPECT_EQ(At(20, 20) & 0xFF, 0x11u);
}

TEST_F(SpriteTest, TrianglesCoverUnscaledSprites) {
  DrawSprite(ctx_, &sprite_, 0, 0);
  DrawScaledSprite(ctx_, &sprite_, 40, 0, 512);
  Draw(Vertex(0, 0, 4095), Vertex(0, 200, 4095), Vertex(200, 0, 4095), 0x22);
  EXPECT_EQ(At(5, 3) & 0xFF, 0x22u);
  EXPECT_EQ(At(60, 3) & 0xFF, 0x22u);
}
