#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render_fixture.h"

using namespace tessalo;

namespace {

constexpr PackedPixel kBackground = 0x00001F02;

// A per-pixel reference for DrawText: every set glyph bit that falls on the
// screen, characters 8 pixels apart, up to the first byte outside 32..127.
std::vector<PackedPixel> ReferenceText(const char* text, int32_t x, int32_t y, PackedPixel word) {
  std::vector<PackedPixel> screen(kScreenPixels, kBackground);
  for (int32_t i = 0; static_cast<signed char>(text[i]) >= 32 && x < kScreenWidth; ++i, x += 8) {
    const uint8_t* glyph = FontTable + (text[i] - 32) * 11;
    for (int32_t r = 0; r < 11; ++r) {
      for (int32_t j = 0; j < 7; ++j) {
        const int32_t px = x + j, py = y + r;
        if ((glyph[r] >> j & 1) && px >= 0 && px < kScreenWidth && py >= 0 && py < kScreenHeight) {
          screen[py * kScreenWidth + px] = word;
        }
      }
    }
  }
  return screen;
}

class DrawTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    ClearBackBuffer(ctx_, 2);
  }
  int32_t CountWords(PackedPixel word) {
    int32_t n = 0;
    for (int32_t i = 0; i < kScreenPixels; ++i) n += ctx_.backBuffer[i] == word;
    return n;
  }
};

}  // namespace

TEST_F(DrawTest, TextClipsAtAllFourEdgesAndReturnsTheNextPosition) {
  struct Case {
    const char* text;
    int32_t x, y;
    int32_t result;
  } const cases[] = {
      {"AB", 0, 0, 16},
      {"Hello, world", 37, 100, 37 + 96},
      {"W", 236, 50, 244},           // right edge: columns 0..3 only
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 5, 60, 245},  // cut at the edge
      {"XYZ", 239, 0, 247},
      {"MW", -3, 20, 13},            // left edge: partial first glyph
      {"MW", -7, 20, 9},
      {"MWQ", -8, 20, 16},           // first glyph wholly off, still advances
      {"MWQ", -20, 20, 4},
      {"gjpqy", 10, -10, 50},        // only row 10 on screen row 0
      {"Ag", 10, -5, 26},
      {"Ag", 10, 315, 26},           // bottom edge: rows 0..4
      {"Ag", 10, 309, 26},           // the last position with every row on screen
      {"Ag", 10, 310, 26},
      {"8", 0, 319, 8},
  };
  for (const Case& c : cases) {
    ClearBackBuffer(ctx_, 2);
    EXPECT_EQ(DrawText(ctx_, c.text, c.x, c.y), c.result) << c.text << " " << c.x << "," << c.y;
    const std::vector<PackedPixel> expected = ReferenceText(c.text, c.x, c.y, 0xFFFF1FFF);
    int32_t differences = 0;
    for (int32_t i = 0; i < kScreenPixels; ++i) differences += ctx_.backBuffer[i] != expected[i];
    EXPECT_EQ(differences, 0) << c.text << " " << c.x << "," << c.y;
  }
}

TEST_F(DrawTest, TextWhollyOffScreenDrawsNothingAndReturnsX) {
  struct Case {
    int32_t x, y;
  } const cases[] = {{240, 0}, {300, 10}, {0, -11}, {0, -200}, {0, 320}, {50, 1000}};
  for (const Case& c : cases) {
    EXPECT_EQ(DrawText(ctx_, "ABC", c.x, c.y), c.x);
  }
  EXPECT_EQ(CountWords(kBackground), kScreenPixels);
  EXPECT_EQ(DrawText(ctx_, "", 17, 5), 17);
}

TEST_F(DrawTest, TextUsesTheContextColourAndShade) {
  ctx_.textColour = 0x33;
  ctx_.textShade = 200;  // level 25
  DrawText(ctx_, "A", 0, 0);
  EXPECT_EQ(At(2, 0), 0xFFFF1933u);  // "A" row 0 is 0x3C: columns 2..5
  EXPECT_EQ(At(1, 0), kBackground);  // unset bits leave the buffer alone
  EXPECT_EQ(At(6, 0), kBackground);
  // No depth test: text overwrites whatever is there.
  At(3, 0) = 0xFFFFFFFFu;
  DrawText(ctx_, "A", 0, 0);
  EXPECT_EQ(At(3, 0), 0xFFFF1933u);
}

TEST_F(DrawTest, ControlCharactersAndHighBytesEndTheText) {
  EXPECT_EQ(DrawText(ctx_, "AB\nCD", 0, 0), 16);
  EXPECT_EQ(DrawText(ctx_, "AB\x80" "CD", 0, 20), 16);
  EXPECT_EQ(DrawText(ctx_, "A\xff", 0, 40), 8);
  EXPECT_EQ(DrawText(ctx_, "\x1f" "A", 0, 60), 0);
  EXPECT_EQ(DrawText(ctx_, "~\x7f", 0, 80), 16);  // 127 is a glyph
  const std::vector<PackedPixel> ab = ReferenceText("AB", 0, 0, 0xFFFF1FFF);
  for (int32_t i = 0; i < 20 * kScreenWidth; ++i) ASSERT_EQ(ctx_.backBuffer[i], ab[i]) << i;
}

TEST_F(DrawTest, FpsShowsTheRateOfTheLastSixFrames) {
  env_.frameMs = 40;
  const std::vector<PackedPixel> twentyFive = ReferenceText("25", 0, 0, 0xFFFF1FFF);
  for (int32_t frame = 1; frame <= 13; ++frame) {
    ClearBackBuffer(ctx_, 2);
    DrawFps(ctx_);
    if (frame < 6) {
      EXPECT_STREQ(ctx_.fpsText, "") << frame;
      EXPECT_EQ(CountWords(kBackground), kScreenPixels) << frame;
    } else {
      EXPECT_STREQ(ctx_.fpsText, "25") << frame;
      EXPECT_EQ(std::memcmp(ctx_.backBuffer, twentyFive.data(), kScreenPixels * 4), 0) << frame;
    }
    EXPECT_EQ(ctx_.fpsFrames, frame % 6) << frame;
  }
  // The figure is refreshed every sixth frame.
  env_.frameMs = 100;
  for (int32_t frame = 0; frame < 4; ++frame) DrawFps(ctx_);
  EXPECT_STREQ(ctx_.fpsText, "25");
  DrawFps(ctx_);  // 40 + 5 x 100 = 540 ms over the six frames
  EXPECT_STREQ(ctx_.fpsText, "11");
}

TEST_F(DrawTest, FpsWaitsWhileNoTimeHasPassed) {
  env_.frameMs = 0;
  for (int32_t frame = 0; frame < 8; ++frame) DrawFps(ctx_);
  EXPECT_STREQ(ctx_.fpsText, "");
  EXPECT_EQ(ctx_.fpsFrames, 8);
  env_.frameMs = 3;
  DrawFps(ctx_);
  EXPECT_STREQ(ctx_.fpsText, "2000");
  EXPECT_EQ(ctx_.fpsFrames, 0);
  EXPECT_EQ(ctx_.fpsMilliseconds, 0);
}

TEST_F(DrawTest, PutPixelStoresOnlyOnScreen) {
  PutPixel(ctx_, 0, 0, 0x11111111);
  PutPixel(ctx_, 239, 319, 0x22222222);
  EXPECT_EQ(At(0, 0), 0x11111111u);
  EXPECT_EQ(At(239, 319), 0x22222222u);
  const int32_t outside[][2] = {{240, 0}, {0, -1}, {-1, 0}, {0, 320}, {-5000, 70000}};
  for (const auto& p : outside) PutPixel(ctx_, p[0], p[1], 0x33333333);
  EXPECT_EQ(CountWords(0x33333333), 0);
  EXPECT_EQ(CountWords(kBackground), kScreenPixels - 2);
}

TEST_F(DrawTest, ClearFillsEveryWord) {
  ClearBackBuffer(ctx_, 0xFF);
  EXPECT_EQ(CountWords(0x1FFF), kScreenPixels);
  ClearBackBuffer(ctx_, 0);
  EXPECT_EQ(CountWords(0x1F00), kScreenPixels);
}

// The font: plain fixed-pitch glyphs in columns 0..6, the capitals and
// digits 9 rows high, every printable code distinct and visible.
TEST(FontTable, GlyphsKeepTheirShape) {
  const uint8_t zero[11] = {0x18, 0x24, 0x66, 0x66, 0x66, 0x66, 0x66, 0x24, 0x18, 0, 0};
  const uint8_t a[11] = {0x3C, 0x66, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x66, 0, 0};
  EXPECT_EQ(std::memcmp(FontTable + ('0' - 32) * 11, zero, 11), 0);
  EXPECT_EQ(std::memcmp(FontTable + ('A' - 32) * 11, a, 11), 0);
  const std::string tall = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (char c : tall) {
    const uint8_t* g = FontTable + (c - 32) * 11;
    EXPECT_NE(g[0], 0) << c;
    EXPECT_NE(g[8], 0) << c;
    EXPECT_EQ(g[9] | g[10], 0) << c;
  }
  for (int32_t i = 0; i < 96 * 11; ++i) EXPECT_EQ(FontTable[i] & 0x80, 0) << i;
  for (int32_t c = 33; c < 128; ++c) {
    uint8_t bits = 0;
    for (int32_t r = 0; r < 11; ++r) bits |= FontTable[(c - 32) * 11 + r];
    EXPECT_NE(bits, 0) << c;
    for (int32_t d = 33; d < c; ++d) {
      EXPECT_NE(std::memcmp(FontTable + (c - 32) * 11, FontTable + (d - 32) * 11, 11), 0)
          << c << " " << d;
    }
  }
  for (int32_t r = 0; r < 11; ++r) EXPECT_EQ(FontTable[r], 0);  // space
}

// DrawLine hands the projected ends to the rasterizer's depth-tested line in
// the context's line colour and shade: a line along a row covers the columns
// from its first end up to, not including, its last (10 to 29 here).
TEST_F(DrawTest, LineDrawsBetweenProjectedEndsInTheLineColour) {
  ctx_.lineColour = 0x2A;
  ctx_.lineShade = 128;  // level 16
  DrawLine(ctx_, {10, 20, 100}, {30, 20, 100});
  for (int32_t i = 0; i < kScreenPixels; ++i) {
    const int32_t x = i % kScreenWidth, y = i / kScreenWidth;
    if (y != 20 || x < 10 || x >= 30) {
      ASSERT_EQ(ctx_.backBuffer[i], kBackground) << x << ", " << y;
      continue;
    }
    EXPECT_EQ(ctx_.backBuffer[i] & 0xFFFF, 0x102Au) << x;
    EXPECT_GT(ctx_.backBuffer[i] >> 16, 0u) << x;
  }
  ClearBackBuffer(ctx_, 2);
  DrawLine(ctx_, {10, 40, 100}, {30, 40, 8192});  // a depth outside the table
  EXPECT_EQ(CountWords(kBackground), kScreenPixels);
}
