// Hostile writes into the heap's own bookkeeping: a payload overrun that
// lands on the next block's header, at random offsets within it, with
// random bytes, after chains of random block sizes. The heap must notice
// the damage the next time it touches that neighbourhood, silently mark
// itself corrupt and refuse everything afterwards. It checks only the
// neighbourhood of the blocks it touches, so damage further away stays
// unnoticed until an operation comes near it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/heap.h"

using namespace tessalo;

namespace {

int g_reports = 0;
void CountReport(int32_t) { ++g_reports; }

constexpr int32_t kSize = 1 << 16;

struct Chain {
  alignas(8) uint8_t memory[kSize] = {};
  Heap heap{};
  std::vector<uint8_t*> blocks;
  std::vector<int32_t> sizes;  // requested payload sizes (multiples of 4)
};

// Between 4 and 12 blocks in use, 4..256 payload bytes each, filled with a
// pattern that never reads as a plausible header word.
void Build(Chain& c, std::mt19937& rng) {
  ASSERT_EQ(HeapInit(c.heap, c.memory, kSize, CountReport), 1);
  const int count = 4 + int(rng() % 9);
  for (int k = 0; k < count; ++k) {
    const int32_t n = 4 * (1 + int32_t(rng() % 64));
    uint8_t* p = static_cast<uint8_t*>(HeapMalloc(c.heap, n));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xA5, size_t(n));
    c.blocks.push_back(p);
    c.sizes.push_back(n);
  }
}

// Overwrites 1..8 - offset bytes of the header that follows the payload of
// block v, starting `offset` bytes past the payload's end; every byte
// written differs from the one it replaces.
void Overrun(Chain& c, int v, std::mt19937& rng) {
  uint8_t* header = c.blocks[size_t(v)] + c.sizes[size_t(v)];
  const int offset = int(rng() % 8);
  const int length = 1 + int(rng() % uint32_t(8 - offset));
  for (int i = 0; i < length; ++i) header[offset + i] ^= uint8_t(1 + rng() % 255);
}

TEST(HeapOverrunTest, AnOverrunIntoTheNextHeaderIsCaughtWhenThatBlockIsNextTouched) {
  enum Touch { kFreeOverrun, kGrowOverrun, kShrinkOverrun, kFreeNext, kReallocNext, kTouches };
  const char* const kNames[] = {"Free of the block overrun", "Realloc growing it",
                                "Realloc shrinking it", "Free of the damaged block",
                                "Realloc of the damaged block"};
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    Chain c;
    Build(c, rng);
    // The last block's header is followed by the free rest of the heap, so
    // every block but the last has a block in use after it.
    const int v = int(rng() % uint32_t(c.blocks.size() - 1));
    const Touch touch = Touch(rng() % kTouches);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << kNames[touch] << ", block " << v
                                    << " of " << c.blocks.size());
    Overrun(c, v, rng);
    g_reports = 0;
    uint8_t* overrun = c.blocks[size_t(v)];
    uint8_t* damaged = c.blocks[size_t(v) + 1];
    switch (touch) {
      case kFreeOverrun: HeapFree(c.heap, overrun); break;
      case kGrowOverrun: EXPECT_EQ(HeapRealloc(c.heap, overrun, 2000), nullptr); break;
      case kShrinkOverrun: EXPECT_EQ(HeapRealloc(c.heap, overrun, 4), nullptr); break;
      case kFreeNext: HeapFree(c.heap, damaged); break;
      case kReallocNext: EXPECT_EQ(HeapRealloc(c.heap, damaged, 12), nullptr); break;
      case kTouches: break;
    }
    ASSERT_EQ(c.heap.corrupt, 1);
    EXPECT_EQ(g_reports, 0) << "a broken chain is not reported through the handler";
    EXPECT_EQ(HeapMalloc(c.heap, 4), nullptr);
    EXPECT_EQ(HeapRealloc(c.heap, c.blocks[0], 8), nullptr);
    const int32_t inUse = c.heap.bytesInUse;
    HeapFree(c.heap, c.blocks.back());
    EXPECT_EQ(c.heap.bytesInUse, inUse);
    EXPECT_EQ(g_reports, 0);
  }
}

TEST(HeapOverrunTest, DamageBeyondTheNeighbourhoodIsNotLookedForUntilSomethingComesNear) {
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    Chain c;
    ASSERT_EQ(HeapInit(c.heap, c.memory, kSize, CountReport), 1);
    for (int k = 0; k < 10; ++k) {
      const int32_t n = 4 * (1 + int32_t(rng() % 32));
      c.blocks.push_back(static_cast<uint8_t*>(HeapMalloc(c.heap, n)));
      c.sizes.push_back(n);
    }
    Overrun(c, 7, rng);  // damages the header of block 8
    g_reports = 0;
    // Blocks 0 to 4 are three or more headers away from the damage.
    HeapFree(c.heap, c.blocks[1]);
    HeapFree(c.heap, c.blocks[3]);
    EXPECT_NE(HeapRealloc(c.heap, c.blocks[4], 4), nullptr);
    HeapFree(c.heap, c.blocks[2]);  // merges 1, 2 and 3
    void* again = HeapMalloc(c.heap, 8);  // first fit: the merged hole
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(c.heap.corrupt, 0);
    EXPECT_EQ(g_reports, 0);
    // Freeing block 7 checks block 8 and the link back from block 9.
    HeapFree(c.heap, c.blocks[7]);
    EXPECT_EQ(c.heap.corrupt, 1);
    EXPECT_EQ(g_reports, 0);
  }
}

}  // namespace
