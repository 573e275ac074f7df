#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "heap_chain.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"

using namespace tessalo;

namespace {

std::vector<int32_t> g_codes;
void RecordCode(int32_t code) { g_codes.push_back(code); }

constexpr int32_t kSize = 4096;
constexpr int32_t kFirstFree = kSize - 16;

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_codes.clear();
    ASSERT_EQ(HeapInit(heap, memory, kSize, RecordCode), 1);
  }
  uint8_t* At(int32_t offset) { return memory + offset; }
  int32_t OffsetOf(const void* p) { return int32_t(static_cast<const uint8_t*>(p) - memory) - 8; }

  alignas(8) uint8_t memory[kSize + 16] = {};
  Heap heap{};
};

TEST_F(HeapTest, InitialChainIsOneFreeBlockAndTheEndMarker) {
  EXPECT_EQ(heap.base, memory);
  EXPECT_EQ(heap.size, kSize);
  EXPECT_EQ(heap.endOffset, kSize - 8);
  const auto blocks = WalkChain(heap);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].tag, -kFirstFree);
  EXPECT_EQ(blocks[1].prevTag, -kFirstFree);
  EXPECT_EQ(heap.corrupt, 0);
}

TEST(HeapInitTest, RefusesSmallOrUnalignedBlocksAndRoundsTheSize) {
  alignas(8) static uint8_t memory[2048];
  Heap heap{};
  EXPECT_EQ(HeapInit(heap, memory, 1023, nullptr), 0);
  EXPECT_EQ(HeapInit(heap, memory + 2, 1200, nullptr), 0);
  EXPECT_EQ(HeapInit(heap, memory, -4, nullptr), 0);
  EXPECT_EQ(HeapInit(heap, nullptr, 1024, nullptr), 0);  // would place the chain at 0
  ASSERT_EQ(HeapInit(heap, memory, 1027, nullptr), 1);
  EXPECT_EQ(heap.size, 1024);
  EXPECT_EQ(heap.endOffset, 1016);
  WalkChain(heap);
}

TEST(HeapInitTest, NoMemoryGivesAHeapThatRefusesEverything) {
  Heap heap{};
  ASSERT_EQ(HeapInit(heap, nullptr, 0, RecordCode), 1);
  g_codes.clear();
  EXPECT_EQ(heap.corrupt, 1);
  EXPECT_EQ(HeapMalloc(heap, 16), nullptr);
  EXPECT_EQ(HeapRealloc(heap, nullptr, 16), nullptr);
  HeapFree(heap, &heap);
  EXPECT_TRUE(g_codes.empty());
  EXPECT_EQ(heap.failedAllocs, 0);
}

TEST_F(HeapTest, SizesBelowOneAreRefusedSilentlyAndOddSizesRoundUp) {
  EXPECT_EQ(HeapMalloc(heap, 0), nullptr);
  EXPECT_EQ(HeapMalloc(heap, -5), nullptr);
  EXPECT_EQ(HeapMalloc(heap, INT32_MIN), nullptr);
  EXPECT_EQ(HeapMalloc(heap, INT32_MAX), nullptr);  // rounds to 0
  EXPECT_TRUE(g_codes.empty());
  EXPECT_EQ(heap.failedAllocs, 0);

  void* p = HeapMalloc(heap, 1);
  EXPECT_EQ(p, At(8));
  EXPECT_EQ(heap.bytesInUse, 4);
  void* q = HeapMalloc(heap, 5);
  EXPECT_EQ(q, At(8 + 4 + 8));
  EXPECT_EQ(heap.bytesInUse, 12);
  EXPECT_EQ(heap.blockCount, 4);
  WalkChain(heap);
}

// A remainder smaller than a header plus one word stays with the block.
TEST_F(HeapTest, SmallRemainderTakesTheWholeBlock) {
  struct Case {
    int32_t request;
    int32_t tag;
    int32_t blockCount;
  };
  const Case cases[] = {
      {kFirstFree, kFirstFree, 2},            // exact fit
      {kFirstFree - 4, kFirstFree, 2},        // remainder 4: no room for a header
      {kFirstFree - 8, kFirstFree, 2},        // remainder 8: header, no payload
      {kFirstFree - 11, kFirstFree, 2},       // rounds to kFirstFree - 8
      {kFirstFree - 12, kFirstFree - 12, 3},  // remainder 12: a free block of 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ASSERT_EQ(HeapReset(heap, 0), 1);
    void* p = HeapMalloc(heap, c.request);
    ASSERT_EQ(p, At(8));
    EXPECT_EQ(HeaderWord(heap, 0, 1), c.tag);
    EXPECT_EQ(heap.bytesInUse, c.tag);
    EXPECT_EQ(heap.blockCount, c.blockCount);
    const auto blocks = WalkChain(heap);
    if (c.blockCount == 3) {
      EXPECT_EQ(blocks[1].tag, -4);
    }
    EXPECT_EQ(HeapMalloc(heap, 8), nullptr);
  }
}

TEST_F(HeapTest, FirstFitTakesTheLowestBlockThatIsLargeEnough) {
  void* a = HeapMalloc(heap, 16);
  void* b = HeapMalloc(heap, 64);
  void* c = HeapMalloc(heap, 16);
  void* d = HeapMalloc(heap, 200);
  ASSERT_TRUE(a && b && c && d);
  HeapFree(heap, a);
  HeapFree(heap, c);
  // 32 bytes do not fit the 16-byte holes left by a and c: they go past d.
  void* e = HeapMalloc(heap, 32);
  EXPECT_GT(e, d);
  EXPECT_EQ(HeapMalloc(heap, 12), a);  // the first hole, used whole
  EXPECT_EQ(HeaderWord(heap, OffsetOf(a), 1), 16);
  EXPECT_EQ(HeapMalloc(heap, 16), c);
  WalkChain(heap);
}

TEST_F(HeapTest, FreeMergesWithBothNeighbours) {
  void* a = HeapMalloc(heap, 16);
  void* b = HeapMalloc(heap, 32);
  void* c = HeapMalloc(heap, 48);
  void* d = HeapMalloc(heap, 64);
  ASSERT_EQ(heap.blockCount, 6);
  HeapFree(heap, a);
  HeapFree(heap, c);
  EXPECT_EQ(heap.blockCount, 6);
  HeapFree(heap, b);
  EXPECT_EQ(heap.blockCount, 4);
  const auto blocks = WalkChain(heap);
  EXPECT_EQ(blocks[0].tag, -(16 + 8 + 32 + 8 + 48));
  EXPECT_EQ(blocks[1].offset, OffsetOf(d));
  EXPECT_EQ(heap.bytesInUse, 64);
  // The absorbed headers are zeroed.
  EXPECT_EQ(HeaderWord(heap, OffsetOf(b), 0), 0);
  EXPECT_EQ(HeaderWord(heap, OffsetOf(b), 1), 0);
  EXPECT_EQ(HeaderWord(heap, OffsetOf(c), 1), 0);
  // Freeing the last block merges everything back into the initial chain.
  HeapFree(heap, d);
  EXPECT_EQ(heap.blockCount, 2);
  EXPECT_EQ(WalkChain(heap)[0].tag, -kFirstFree);
  EXPECT_TRUE(g_codes.empty());
}

TEST_F(HeapTest, BadFreesAreCountedAndReported) {
  void* a = HeapMalloc(heap, 16);
  HeapFree(heap, nullptr);
  EXPECT_TRUE(g_codes.empty());
  struct Case {
    void* p;
    int32_t code;
  };
  const uintptr_t base = reinterpret_cast<uintptr_t>(memory);
  const Case cases[] = {
      {reinterpret_cast<void*>(base - 4), kHeapUnknownPtr},   // below the heap
      {reinterpret_cast<void*>(base - 4096), kHeapUnknownPtr},
      {memory + 4, kHeapUnknownPtr},                          // before the first payload
      {memory + kSize + 8, kHeapUnknownPtr},                  // past the end marker
      {static_cast<uint8_t*>(a) + 2, kHeapUnknownPtr},        // not word aligned
  };
  int32_t expectedBad = 0;
  for (const Case& c : cases) {
    g_codes.clear();
    HeapFree(heap, c.p);
    EXPECT_EQ(heap.badFrees, ++expectedBad);
    EXPECT_EQ(g_codes, std::vector<int32_t>{c.code});
  }
  g_codes.clear();
  HeapFree(heap, a);
  EXPECT_TRUE(g_codes.empty());
  HeapFree(heap, a);
  EXPECT_EQ(g_codes, std::vector<int32_t>{kHeapDoubleFree});
  EXPECT_EQ(heap.badFrees, expectedBad + 1);
  EXPECT_EQ(heap.corrupt, 0);
  WalkChain(heap);
}

TEST_F(HeapTest, ReallocShrinksAndGrowsInPlaceOrMoves) {
  uint32_t* a = static_cast<uint32_t*>(HeapMalloc(heap, 64));
  for (uint32_t i = 0; i < 16; ++i) a[i] = 0xA0000000u + i;

  // Shrinking keeps the pointer and gives the tail back as a free block.
  EXPECT_EQ(HeapRealloc(heap, a, 32), a);
  EXPECT_EQ(heap.bytesInUse, 32);
  EXPECT_EQ(heap.blockCount, 3);
  // Growing into the free block that follows keeps the pointer.
  EXPECT_EQ(HeapRealloc(heap, a, 400), a);
  EXPECT_EQ(heap.bytesInUse, 400);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(a[i], 0xA0000000u + i);
  // The same size changes nothing.
  EXPECT_EQ(HeapRealloc(heap, a, 399), a);
  EXPECT_EQ(heap.bytesInUse, 400);

  // A block in use after it forces a move; the data goes along and the old
  // block becomes free (the next allocation of that size lands there).
  void* b = HeapMalloc(heap, 16);
  uint32_t* moved = static_cast<uint32_t*>(HeapRealloc(heap, a, 800));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, a);
  EXPECT_GT(static_cast<void*>(moved), b);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(moved[i], 0xA0000000u + i);
  EXPECT_EQ(heap.bytesInUse, 800 + 16);
  EXPECT_EQ(HeapMalloc(heap, 400), a);
  EXPECT_TRUE(g_codes.empty());
  WalkChain(heap);
}

TEST_F(HeapTest, ReallocGrowsInPlaceOnlyWhenTheNextFreeBlockSuffices) {
  void* a = HeapMalloc(heap, 32);
  void* gap = HeapMalloc(heap, 40);
  void* c = HeapMalloc(heap, 16);
  HeapFree(heap, gap);  // 40 free bytes + 8 header after a
  EXPECT_EQ(HeapRealloc(heap, a, 32 + 48), a);  // exactly 8 + 40 more
  EXPECT_EQ(heap.blockCount, 4);                // the free block is absorbed
  EXPECT_EQ(HeaderWord(heap, OffsetOf(c), 0), 80);
  void* d = HeapRealloc(heap, a, 84);  // next is c, in use: moves
  EXPECT_NE(d, a);
  EXPECT_GT(d, c);
  WalkChain(heap);
}

TEST_F(HeapTest, ReallocNullZeroNegativeAndUnknownPointers) {
  void* a = HeapRealloc(heap, nullptr, 24);
  EXPECT_EQ(a, At(8));
  EXPECT_EQ(heap.bytesInUse, 24);

  EXPECT_EQ(HeapRealloc(heap, a, 0), nullptr);  // frees, nothing reported
  EXPECT_EQ(heap.bytesInUse, 0);
  EXPECT_TRUE(g_codes.empty());

  EXPECT_EQ(HeapRealloc(heap, a, 8), nullptr);  // a is free now
  EXPECT_EQ(g_codes, std::vector<int32_t>{kHeapUnknownPtr});
  EXPECT_EQ(heap.badReallocs, 1);

  g_codes.clear();
  EXPECT_EQ(HeapRealloc(heap, reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(memory) - 8), 8), nullptr);
  EXPECT_EQ(g_codes, std::vector<int32_t>{kHeapUnknownPtr});
  EXPECT_EQ(heap.badReallocs, 2);

  g_codes.clear();
  void* b = HeapMalloc(heap, 24);
  EXPECT_EQ(HeapRealloc(heap, b, -1), nullptr);  // frees and reports 4
  EXPECT_EQ(g_codes, std::vector<int32_t>{kHeapNegativeSize});
  EXPECT_EQ(heap.bytesInUse, 0);
  EXPECT_EQ(heap.badReallocs, 2);
  WalkChain(heap);
}

// A size too large to round to whole words fails without losing the block.
TEST_F(HeapTest, ReallocToAnUnroundableSizeKeepsTheBlock) {
  uint32_t* a = static_cast<uint32_t*>(HeapMalloc(heap, 16));
  a[0] = 0x12345678;
  EXPECT_EQ(HeapRealloc(heap, a, INT32_MAX), nullptr);
  EXPECT_EQ(heap.bytesInUse, 16);
  EXPECT_EQ(a[0], 0x12345678u);
  EXPECT_TRUE(g_codes.empty());
  WalkChain(heap);
}

TEST_F(HeapTest, ExhaustionReportsNoSpaceAndLeavesTheOldBlockOnAFailedMove) {
  uint32_t* a = static_cast<uint32_t*>(HeapMalloc(heap, 1000));
  HeapMalloc(heap, 16);
  a[0] = 77;
  EXPECT_EQ(HeapMalloc(heap, kSize), nullptr);
  EXPECT_EQ(g_codes, std::vector<int32_t>{kHeapNoSpace});
  EXPECT_EQ(heap.failedAllocs, 1);
  g_codes.clear();
  EXPECT_EQ(HeapRealloc(heap, a, 3100), nullptr);  // 3048 bytes are left
  EXPECT_EQ(g_codes, std::vector<int32_t>{kHeapNoSpace});
  EXPECT_EQ(heap.failedAllocs, 2);
  EXPECT_EQ(a[0], 77u);
  EXPECT_EQ(HeaderWord(heap, OffsetOf(a), 1), 1000);
  WalkChain(heap);
}

TEST_F(HeapTest, StatisticsFollowUseAndPlacement) {
  void* a = HeapMalloc(heap, 100);
  void* b = HeapMalloc(heap, 200);
  EXPECT_EQ(heap.peakInUse, 300);
  // Each split places the remaining free block up to the end marker.
  EXPECT_EQ(heap.highWater, heap.endOffset + 8);
  HeapFree(heap, a);
  HeapFree(heap, b);
  EXPECT_EQ(heap.bytesInUse, 0);
  EXPECT_EQ(heap.peakInUse, 300);
}

// A write one word past a payload lands on the next header. The next
// operation whose check covers it marks the heap corrupt without reporting,
// and from then on everything is refused.
TEST_F(HeapTest, WritePastAPayloadIsCaughtAndEverythingIsRefusedAfterwards) {
  struct Case {
    const char* name;
    int touch;  // 0 Free(a), 1 Realloc(a), 2 Malloc over the damage, 3 Free(b)
  };
  const Case cases[] = {{"free", 0}, {"realloc", 1}, {"malloc", 2}, {"free next", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_codes.clear();
    ASSERT_EQ(HeapReset(heap, 1), 1);
    void* a = HeapMalloc(heap, 16);
    void* b = HeapMalloc(heap, 16);
    void* keep = HeapMalloc(heap, 16);
    if (c.touch == 2) HeapFree(heap, a);
    std::memset(static_cast<uint8_t*>(a) + 16, 0x55, 4);  // word 0 of b's header
    switch (c.touch) {
      case 0: HeapFree(heap, a); break;
      case 1: EXPECT_EQ(HeapRealloc(heap, a, 8), nullptr); break;
      case 2: EXPECT_EQ(HeapMalloc(heap, 8), nullptr); break;
      case 3: HeapFree(heap, b); break;
    }
    EXPECT_EQ(heap.corrupt, 1);
    EXPECT_TRUE(g_codes.empty());
    EXPECT_EQ(HeapMalloc(heap, 4), nullptr);
    EXPECT_EQ(HeapRealloc(heap, keep, 64), nullptr);
    EXPECT_EQ(HeapRealloc(heap, nullptr, 64), nullptr);
    const int32_t inUse = heap.bytesInUse;
    HeapFree(heap, keep);
    EXPECT_EQ(heap.bytesInUse, inUse);
    EXPECT_TRUE(g_codes.empty());
    EXPECT_EQ(heap.badFrees + heap.badReallocs + heap.failedAllocs, 0);
  }
}

TEST_F(HeapTest, ResetRestoresTheInitialChainAndStatistics) {
  HeapMalloc(heap, 100);
  void* b = HeapMalloc(heap, 100);
  std::memset(b, 0xEE, 100);
  HeapFree(heap, memory);  // a bad free, counted
  heap.corrupt = 1;
  ASSERT_EQ(HeapReset(heap, 0), 1);
  EXPECT_EQ(heap.corrupt, 0);
  EXPECT_EQ(heap.badFrees, 0);
  EXPECT_EQ(heap.peakInUse, 0);
  EXPECT_EQ(heap.errorHandler, &RecordCode);
  EXPECT_EQ(WalkChain(heap).size(), 2u);
  EXPECT_EQ(static_cast<uint8_t*>(b)[0], 0xEE);  // not cleared
  EXPECT_EQ(HeapMalloc(heap, 8), At(8));

  ASSERT_EQ(HeapReset(heap, 1), 1);
  EXPECT_EQ(static_cast<uint8_t*>(b)[0], 0);  // cleared
  EXPECT_EQ(HeapMalloc(heap, 8), At(8));
}

// The armlet's handler turns only running out of memory into a status.
TEST(HeapErrorHandlerTest, OnlyNoSpaceReachesTheMallocStatus) {
  ArmletEnv env{};
  ArmletEnv* const saved = g_env;
  g_env = &env;
  for (int32_t code : {int32_t(kHeapNegativeSize), int32_t(kHeapUnknownPtr), int32_t(kHeapDoubleFree), 2, 7}) {
    HeapErrorHandler(code);
    EXPECT_EQ(env.statusMalloc, 0) << code;
  }
  HeapErrorHandler(1);
  EXPECT_EQ(env.statusMalloc, 1);
  HeapErrorHandler(kHeapNoSpace);
  EXPECT_EQ(env.statusMalloc, 3);
  g_env = nullptr;
  HeapErrorHandler(kHeapNoSpace);  // no block yet: ignored
  g_env = saved;
}

}  // namespace
