// The portrait copy's ways (pairs, generic vectors, SSE2) give the same
// frame and leave the same cleared back buffer, for any back-buffer words
// (leftover bits above the shade index included) and any block count.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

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

TEST(PresentPaths, EveryWayWritesTheSamePixelsAndClears) {
  std::mt19937 rng(99);
  std::vector<uint16_t> table(8192);
  for (uint16_t& e : table) e = uint16_t(rng());
  std::vector<uint32_t> words(kPixels + 2 * kGuard);
  for (uint32_t& w : words) w = rng();  // bits 15..13 set in many words
  std::vector<CopyFn> ways = {CopyLinearVector};
#if defined(__SSE2__)
  ways.push_back(CopyLinearSse2);
#endif
  for (const uint32_t blocks : {0u, 1u, 7u, 0x12C0u}) {
    const Result want = RunCopy(CopyLinearPairs, table, words, blocks, 0x1F02);
    // The pairs way against the table itself, then every other way against it.
    for (uint32_t i = 0; i < blocks * 16; ++i) {
      ASSERT_EQ(want.frame[kGuard + i], table[words[kGuard + i] & 0x1FFF]);
      ASSERT_EQ(want.back[kGuard + i], 0x1F02u);
    }
    EXPECT_EQ(want.frame[kGuard + blocks * 16], 0xA5A5);
    EXPECT_EQ(want.back[kGuard + blocks * 16], words[kGuard + blocks * 16]);
    for (CopyFn way : ways) {
      const Result got = RunCopy(way, table, words, blocks, 0x1F02);
      EXPECT_EQ(got.frame, want.frame) << "blocks " << blocks;
      EXPECT_EQ(got.back, want.back) << "blocks " << blocks;
    }
  }
}

}  // namespace
