#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/machine/frame_layout.h"

using namespace platform;

namespace {

TEST(FrameLayout, AddressesOfTheThreeModes) {
  // Mode 0: rows of 240 pixels, pitch 480 bytes.
  EXPECT_EQ(PixelOffset(0, 1, 0), 2);
  EXPECT_EQ(PixelOffset(0, 0, 1), 480);
  // Mode 1: F + 640 x - 2 y; mode 2: F - 640 x + 2 y.
  EXPECT_EQ(PixelOffset(1, 1, 0), 640);
  EXPECT_EQ(PixelOffset(1, 0, 1), -2);
  EXPECT_EQ(PixelOffset(2, 1, 0), -640);
  EXPECT_EQ(PixelOffset(2, 0, 1), 2);
  for (int mode = 0; mode < 3; ++mode) {
    // Every pixel lands on its own 2 bytes inside the 153,600-byte buffer.
    std::set<ptrdiff_t> seen;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(FrameOrigin(mode)) + PixelOffset(mode, x, y);
        ASSERT_GE(at, 0) << mode;
        ASSERT_LE(at + 2, static_cast<ptrdiff_t>(kFrameBufferBytes)) << mode;
        ASSERT_EQ(at % 2, 0);
        seen.insert(at);
      }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kScreenPixels)) << mode;
  }
  EXPECT_EQ(FrameOrigin(0), 0u);
  EXPECT_EQ(FrameOrigin(1), 638u);
  EXPECT_EQ(FrameOrigin(2), 152960u);
}

TEST(FrameLayout, UprightPictureRoundTripsInEveryMode) {
  std::vector<uint16_t> picture(kScreenPixels), back(kScreenPixels);
  for (int i = 0; i < kScreenPixels; ++i) picture[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  for (int mode = 0; mode < 3; ++mode) {
    std::vector<uint8_t> buffer(kFrameBufferBytes, 0);
    uint8_t* f = buffer.data() + FrameOrigin(mode);
    WriteUpright(mode, picture.data(), f);
    ReadUpright(mode, f, back.data());
    EXPECT_EQ(back, picture) << mode;
    // Pixel (239, 0), the top right corner, sits where the mode says.
    uint16_t corner = 0;
    std::memcpy(&corner, f + PixelOffset(mode, 239, 0), 2);
    EXPECT_EQ(corner, picture[239]) << mode;
  }
}

}  // namespace
