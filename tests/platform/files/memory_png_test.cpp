#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/machine/low_memory.h"
#include "platform/files/png_file.h"

namespace {

TEST(LowMemory, BlocksLieBelowFourGiBAndAreZeroedAndWritable) {
  std::vector<void*> blocks;
  for (size_t size : {size_t{1}, size_t{619152}, size_t{64} << 20}) {
    uint8_t* p = static_cast<uint8_t*>(platform::AllocateLow(size, false));
    ASSERT_NE(p, nullptr) << size;
    EXPECT_LE(uint64_t{reinterpret_cast<uintptr_t>(p)} + size, uint64_t{1} << 32);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[size - 1], 0);
    std::memset(p, 0xAB, size);
    blocks.push_back(p);
  }
  void* code = platform::AllocateLow(4096, true);
  ASSERT_NE(code, nullptr);
  EXPECT_LE(uint64_t{reinterpret_cast<uintptr_t>(code)}, uint64_t{1} << 32);
  blocks.push_back(code);
  for (void* p : blocks) EXPECT_TRUE(platform::FreeLow(p));
  int local = 0;
  EXPECT_FALSE(platform::FreeLow(&local));
}

TEST(Png, RoundTripKeepsEveryRgb565Value) {
  std::vector<uint16_t> pixels(240 * 320);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 7919);
  pixels[0] = 0xFFFF;
  pixels[1] = 0;
  const std::string path = (std::filesystem::path(testing::TempDir()) / "round.png").string();
  std::string error;
  ASSERT_TRUE(platform::WritePng(path, pixels.data(), 240, 320, error)) << error;
  std::vector<uint16_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::ReadPng(path, back, w, h));
  EXPECT_EQ(w, 240);
  EXPECT_EQ(h, 320);
  EXPECT_EQ(back, pixels);
  EXPECT_FALSE(platform::WritePng("/nonexistent-folder/x.png", pixels.data(), 240, 320, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
