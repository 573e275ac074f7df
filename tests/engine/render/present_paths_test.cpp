// The portrait copy's ways (pairs, generic vectors, SSE2, and AVX2 where the
// processor has it) give the same frame and leave the same cleared back
// buffer, for any back-buffer words (leftover bits above the shade index
// included) and any block count.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/raster/rasterizer.h"
#include "engine/render/present_paths.h"

using namespace tessalo;

namespace {

using CopyFn = void (*)(const uint16_t*, uint32_t*, uint16_t*, uint32_t);

struct Result {
  std::vector<uint16_t> frame;
  std::vector<uint32_t> back;
};

constexpr int32_t kPixels = 240 * 320;
constexpr int32_t kGuard = 64;

Result RunCopy(CopyFn copy, const std::vector<uint16_t>& table, const std::vector<uint32_t>& words,
           uint32_t blocks, uint32_t clear) {
  Result r{std::vector<uint16_t>(kPixels + 2 * kGuard, 0xA5A5), words};
  copy(table.data(), r.back.data() + kGuard, r.frame.data() + kGuard, clear | blocks << 16);
  return r;
}

// The back buffer a frame leaves: mostly the clear word, which the ways may
// skip, with one drawn word in most 16-word blocks at a position that moves
// from block to block. Some drawn words differ from the clear word only above
// the shade index (the same pixel, but the word must still be cleared).
std::vector<uint32_t> MostlyClear(std::mt19937& rng, uint32_t clear) {
  std::vector<uint32_t> words(kPixels + 2 * kGuard, clear);
  for (int32_t block = 0; block < kPixels / 16; ++block) {
    if (block % 5 == 4) continue;  // a whole block untouched
    const uint32_t stray[] = {uint32_t(rng()), clear | 0x10000u, clear ^ 1u, clear | 0x8000u};
    words[kGuard + block * 16 + block % 16] = stray[block % 4];
  }
  return words;
}

TEST(PresentPaths, EveryWayWritesTheSamePixelsAndClears) {
  constexpr uint32_t kClear = 0x1F02;
  std::mt19937 rng(99);
  std::vector<uint16_t> table(8192);
  for (uint16_t& e : table) e = uint16_t(rng());
  std::vector<uint32_t> noisy(kPixels + 2 * kGuard);
  for (uint32_t& w : noisy) w = rng();  // bits 15..13 set in many words
  std::vector<CopyFn> ways = {CopyLinearVector};
#if defined(__SSE2__)
  ways.push_back(CopyLinearSse2);
#endif
#if defined(__x86_64__)
  if (RasterAvx2Available()) ways.push_back(CopyLinearAvx2);
#endif
  for (const std::vector<uint32_t>& words : {noisy, MostlyClear(rng, kClear)}) {
    for (const uint32_t blocks : {0u, 1u, 7u, 0x12C0u}) {
      const Result want = RunCopy(CopyLinearPairs, table, words, blocks, kClear);
      // The pairs way against the table itself, then every other way against it.
      for (uint32_t i = 0; i < blocks * 16; ++i) {
        ASSERT_EQ(want.frame[kGuard + i], table[words[kGuard + i] & 0x1FFF]) << "pixel " << i;
        ASSERT_EQ(want.back[kGuard + i], kClear) << "pixel " << i;
      }
      EXPECT_EQ(want.frame[kGuard + blocks * 16], 0xA5A5);
      EXPECT_EQ(want.back[kGuard + blocks * 16], words[kGuard + blocks * 16]);
      for (CopyFn way : ways) {
        const Result got = RunCopy(way, table, words, blocks, kClear);
        EXPECT_EQ(got.frame, want.frame) << "blocks " << blocks;
        EXPECT_EQ(got.back, want.back) << "blocks " << blocks;
      }
    }
  }
}

}  // namespace
