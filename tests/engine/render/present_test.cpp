#include <cstdint>
#include <vector>

#include "engine/render/present_paths.h"
#include "render_fixture.h"

using namespace tessalo;

namespace {

constexpr int32_t kFramePixels = kScreenPixels;

// A frame buffer below 4 GiB with guard pixels on both sides, and the
// address of back-buffer pixel (0, 0) for each display mode.
class FrameBuffer {
 public:
  static constexpr int32_t kGuard = 1024;
  static constexpr uint16_t kGuardValue = 0xA5A5;

  FrameBuffer() : memory_((kFramePixels + 2 * kGuard) * 2) {
    pixels_ = reinterpret_cast<uint16_t*>(memory_.data());
    for (int32_t i = 0; i < kFramePixels + 2 * kGuard; ++i) pixels_[i] = kGuardValue;
  }
  bool ok() const { return memory_.data() != nullptr; }
  uint16_t* base() { return pixels_ + kGuard; }  // lowest address any mode writes
  uint16_t* Origin(int32_t mode) {
    if (mode == 1) return base() + 319;               // F - 2y reaches down to base
    if (mode == 2) return base() + 239 * 320;         // F - 640x reaches down to base
    return base();
  }
  // Where back-buffer pixel (x, y) lands, as a pixel offset from base().
  static int32_t Offset(int32_t mode, int32_t x, int32_t y) {
    if (mode == 1) return 319 + 320 * x - y;
    if (mode == 2) return 239 * 320 - 320 * x + y;
    return y * 240 + x;
  }
  bool GuardsIntact() const {
    for (int32_t i = 0; i < kGuard; ++i) {
      if (pixels_[i] != kGuardValue || pixels_[kGuard + kFramePixels + i] != kGuardValue) {
        return false;
      }
    }
    return true;
  }

 private:
  platform::LowBlock memory_;
  uint16_t* pixels_;
};

class PresentTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    ASSERT_TRUE(frame_.ok());
  }
  void Present(int32_t mode, int32_t colour = 2) {
    env_.displayMode = static_cast<int16_t>(mode);
    env_.frameBuffer = EnvAddress(frame_.Origin(mode));
    PresentBackBuffer(ctx_, colour);
  }
  void ExpectCleared(uint32_t value) {
    for (int32_t i = 0; i < kScreenPixels; ++i) ASSERT_EQ(ctx_.backBuffer[i], value) << i;
  }

  FrameBuffer frame_;
};

}  // namespace

TEST_F(PresentTest, ClearedBufferShowsTheClearColourInEveryMode) {
  for (int32_t mode = 0; mode < 3; ++mode) {
    ClearBackBuffer(ctx_, 2);
    Present(mode);
    for (int32_t i = 0; i < kFramePixels; ++i) {
      ASSERT_EQ(frame_.base()[i], ctx_.shadeTable[0x1F02]) << mode << " " << i;
    }
    EXPECT_TRUE(frame_.GuardsIntact()) << mode;
    ExpectCleared(0x1F02);
  }
  EXPECT_EQ(ctx_.frameCount, 3);
}

TEST_F(PresentTest, MarkedPixelInModeZeroAndTheClearLeftBehind) {
  At(3, 1) = 0xABCD1F05;
  Present(0);
  EXPECT_EQ(frame_.base()[240 + 3], ctx_.shadeTable[0x1F05]);
  EXPECT_EQ(frame_.base()[240 + 2], ctx_.shadeTable[0]);  // the fresh buffer held 0
  ExpectCleared(0x00001F02);
  Present(0, 0x1FF);  // the colour is masked to 8 bits
  ExpectCleared(0x00001FFF);
  EXPECT_EQ(frame_.base()[240 + 3], ctx_.shadeTable[0x1F02]);
}

// Every pixel of every mode at its address: the shade table is replaced by
// one whose entries are their own index, and pixel (x, y) holds a code of
// its position, so any misplaced pixel shows.
TEST_F(PresentTest, EachModePlacesEveryPixel) {
  std::vector<uint16_t> identity(8192);
  for (int32_t i = 0; i < 8192; ++i) identity[i] = static_cast<uint16_t>(i);
  auto code = [](int32_t x, int32_t y) { return static_cast<uint32_t>((x * 331 + y * 7) & 0x1FFF); };
  for (int32_t mode = 0; mode < 3; ++mode) {
    for (int32_t y = 0; y < kScreenHeight; ++y) {
      for (int32_t x = 0; x < kScreenWidth; ++x) At(x, y) = 0x12340000u | code(x, y);
    }
    uint16_t* const saved = ctx_.shadeTable;
    ctx_.shadeTable = identity.data();
    Present(mode);
    ctx_.shadeTable = saved;
    for (int32_t y = 0; y < kScreenHeight; ++y) {
      for (int32_t x = 0; x < kScreenWidth; ++x) {
        ASSERT_EQ(frame_.base()[FrameBuffer::Offset(mode, x, y)], code(x, y))
            << "mode " << mode << " at " << x << "," << y;
      }
    }
    EXPECT_TRUE(frame_.GuardsIntact()) << mode;
    ExpectCleared(0x1F02);
  }
}

// A frame's back buffer is mostly the clear word, which the present may pass
// over without clearing; every word drawn into must still show and be
// cleared, also one that differs from the clear word only in its depth
// (the same pixel) and one in the last word of its group.
TEST_F(PresentTest, DrawnWordsAmongClearOnesShowAndAreClearedInEveryMode) {
  for (int32_t mode = 0; mode < 3; ++mode) {
    ClearBackBuffer(ctx_, 2);
    std::vector<uint32_t> words(kScreenPixels, 0x1F02);
    for (int32_t i = 0; i < kScreenPixels; i += 37) words[i] = (i & 1) ? 0x1F02u | 0x10000u : 0x1F03u;
    words[kScreenPixels - 1] = 0x1F04;
    for (int32_t i = 0; i < kScreenPixels; ++i) ctx_.backBuffer[i] = words[i];
    Present(mode);
    for (int32_t y = 0; y < kScreenHeight; ++y) {
      for (int32_t x = 0; x < kScreenWidth; ++x) {
        ASSERT_EQ(frame_.base()[FrameBuffer::Offset(mode, x, y)],
                  ctx_.shadeTable[words[y * kScreenWidth + x] & 0x1FFF])
            << "mode " << mode << " at " << x << "," << y;
      }
    }
    EXPECT_TRUE(frame_.GuardsIntact()) << mode;
    ExpectCleared(0x1F02);
  }
}

TEST_F(PresentTest, RotatedModesPutTheCornersWhereTheLayoutSays) {
  struct Case {
    int32_t mode, x, y;
    int32_t byteOffset;  // from F
  } const cases[] = {
      {1, 0, 0, 0},  {1, 1, 0, 640},  {1, 0, 1, -2},
      {2, 0, 0, 0},  {2, 1, 0, -640}, {2, 0, 1, 2},
  };
  for (const Case& c : cases) {
    ClearBackBuffer(ctx_, 2);
    At(c.x, c.y) = 0x1F05;
    Present(c.mode);
    const uint16_t* f = frame_.Origin(c.mode);
    EXPECT_EQ(f[c.byteOffset / 2], ctx_.shadeTable[0x1F05]) << c.mode << " " << c.x << "," << c.y;
  }
}

// After a slot has loaded files the back buffer holds the decompressor's
// leftovers; words with bits 15..13 set must still show (and stay) inside
// the shade table.
TEST_F(PresentTest, LeftoverWordsNeverReadOutsideTheShadeTable) {
  // An exact-size copy of the table, so that any read past it is caught by
  // the address sanitizer.
  std::vector<uint16_t> table(ctx_.shadeTable, ctx_.shadeTable + 8192);
  uint16_t* const saved = ctx_.shadeTable;
  for (int32_t mode = 0; mode < 3; ++mode) {
    for (int32_t i = 0; i < kScreenPixels; ++i) {
      ctx_.backBuffer[i] = 0xFFFFE000u | static_cast<uint32_t>(i & 0x1FFF);
    }
    ctx_.shadeTable = table.data();
    Present(mode);
    ctx_.shadeTable = saved;
    EXPECT_EQ(frame_.Origin(mode)[0], table[0]);
    EXPECT_EQ(frame_.base()[FrameBuffer::Offset(mode, 5, 0)], table[5]);
    EXPECT_EQ(frame_.base()[FrameBuffer::Offset(mode, 0, 1)], table[240]);
    ExpectCleared(0x1F02);
  }
}

TEST_F(PresentTest, UnknownModeDrawsNothingButCounts) {
  At(0, 0) = 0x1F05;
  Present(3);
  EXPECT_EQ(ctx_.frameCount, 1);
  EXPECT_EQ(frame_.base()[0], FrameBuffer::kGuardValue);
  EXPECT_EQ(At(0, 0), 0x1F05u);
}

TEST_F(PresentTest, NoFrameBufferStillClears) {
  At(0, 0) = 0x1F05;
  env_.displayMode = 0;
  env_.frameBuffer = 0;
  PresentBackBuffer(ctx_, 7);
  EXPECT_EQ(ctx_.frameCount, 1);
  ExpectCleared(0x1F07);
}

TEST_F(ContextTest, CopyLinearConvertsTheGivenBlockCount) {
  std::vector<uint16_t> out(40, 0xEEEE);
  for (int32_t i = 0; i < 40; ++i) ctx_.backBuffer[i] = 0x1F00u | static_cast<uint32_t>(i);
  CopyLinear(ctx_.shadeTable, ctx_.backBuffer, out.data(), 0x00021F09);  // 2 blocks, colour 9
  for (int32_t i = 0; i < 32; ++i) {
    EXPECT_EQ(out[i], ctx_.shadeTable[0x1F00 + i]) << i;
    EXPECT_EQ(ctx_.backBuffer[i], 0x1F09u) << i;
  }
  EXPECT_EQ(out[32], 0xEEEE);
  EXPECT_EQ(ctx_.backBuffer[32], 0x1F20u);
}
