// Thousands of mixed Malloc, Realloc and Free calls on a small heap, checked
// after every step against a plain model of what should be live: contents
// kept, no overlap, the chain sound, bytesInUse equal to the model's sum,
// and every placement the first free block that fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "heap_chain.h"
#include "runtime/heap.h"

using namespace tessalo;

namespace {

struct Live {
  int32_t size;  // bytes asked for
  uint8_t seed;  // fill pattern
};

uint8_t Pattern(uint8_t seed, int32_t i) { return uint8_t(seed + i * 7); }

void Fill(void* p, const Live& live) {
  for (int32_t i = 0; i < live.size; ++i) static_cast<uint8_t*>(p)[i] = Pattern(live.seed, i);
}

bool Intact(const void* p, const Live& live, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) {
    if (static_cast<const uint8_t*>(p)[i] != Pattern(live.seed, i)) return false;
  }
  return true;
}

int32_t Round4(int32_t n) { return (n + 3) & ~3; }

// Where first fit must put n bytes in the current chain, or null.
void* FirstFit(const Heap& heap, const std::vector<ChainBlock>& chain, int32_t n) {
  for (const ChainBlock& b : chain) {
    if (b.tag < 0 && -b.tag >= n) return heap.base + b.offset + 8;
  }
  return nullptr;
}

std::vector<int32_t> g_codes;
void RecordCode(int32_t code) { g_codes.push_back(code); }

class HeapModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(HeapModel, MixedCallsKeepTheChainAndTheContents) {
  constexpr int32_t kSize = 64 * 1024;
  std::vector<uint32_t> words(kSize / 4);
  Heap heap{};
  ASSERT_EQ(HeapInit(heap, words.data(), kSize, RecordCode), 1);
  std::map<uint8_t*, Live> live;
  std::mt19937 rng(GetParam());
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  auto size = [&] { return pick(0, 9) == 0 ? pick(1, 12000) : pick(1, 300); };
  int failures = 0;
  int moves = 0;
  int grownInPlace = 0;

  for (int step = 0; step < 6000; ++step) {
    SCOPED_TRACE(step);
    g_codes.clear();
    const std::vector<ChainBlock> before = WalkChain(heap);
    const int action = live.empty() ? 0 : pick(0, 2);
    auto victim = live.begin();
    if (!live.empty()) std::advance(victim, pick(0, int32_t(live.size()) - 1));

    if (action == 0) {
      const Live l{size(), uint8_t(pick(0, 255))};
      void* expected = FirstFit(heap, before, Round4(l.size));
      uint8_t* p = static_cast<uint8_t*>(HeapMalloc(heap, l.size));
      ASSERT_EQ(p, expected);
      if (p == nullptr) {
        EXPECT_EQ(g_codes, std::vector<int32_t>{kHeapNoSpace});
        ++failures;
      } else {
        Fill(p, l);
        live[p] = l;
      }
    } else if (action == 1) {
      uint8_t* old = victim->first;
      const Live l = victim->second;
      const int32_t n = size();
      const int32_t tag = HeaderWord(heap, int32_t(old - heap.base) - 8, 1);
      uint8_t* p = static_cast<uint8_t*>(HeapRealloc(heap, old, n));
      if (p == nullptr) {
        // Only a failed move: the old block stays as it was.
        EXPECT_GT(Round4(n), tag);
        EXPECT_EQ(FirstFit(heap, before, Round4(n)), nullptr);
        EXPECT_EQ(g_codes, std::vector<int32_t>{kHeapNoSpace});
        EXPECT_TRUE(Intact(old, l, l.size));
        ++failures;
      } else {
        if (Round4(n) <= tag) {
          EXPECT_EQ(p, old);
        }
        if (p != old) {
          EXPECT_EQ(p, FirstFit(heap, before, Round4(n)));
          ++moves;
        } else if (Round4(n) > tag) {
          ++grownInPlace;
        }
        EXPECT_TRUE(Intact(p, l, std::min(l.size, n)));
        live.erase(victim);
        const Live grown{n, uint8_t(pick(0, 255))};
        Fill(p, grown);
        live[p] = grown;
      }
    } else {
      HeapFree(heap, victim->first);
      live.erase(victim);
      EXPECT_TRUE(g_codes.empty());
    }

    ASSERT_EQ(heap.corrupt, 0);
    const std::vector<ChainBlock> after = WalkChain(heap);
    // The chain's blocks in use are exactly the live ones, each holding at
    // least what was asked and at most a too-small remainder more.
    std::vector<uint8_t*> used;
    int64_t sum = 0;
    for (const ChainBlock& b : after) {
      if (b.tag <= 0) continue;
      uint8_t* p = heap.base + b.offset + 8;
      used.push_back(p);
      sum += b.tag;
      auto it = live.find(p);
      ASSERT_NE(it, live.end()) << "block at " << b.offset << " in use but not live";
      EXPECT_GE(b.tag, Round4(it->second.size));
      EXPECT_LE(b.tag, Round4(it->second.size) + 8);
    }
    ASSERT_EQ(used.size(), live.size());
    EXPECT_EQ(heap.bytesInUse, sum);
    EXPECT_LE(heap.bytesInUse, heap.peakInUse);
    if (step % 500 == 0) {
      for (const auto& [p, l] : live) EXPECT_TRUE(Intact(p, l, l.size));
    }
    if (HasFatalFailure() || HasFailure()) return;
  }
  for (const auto& [p, l] : live) EXPECT_TRUE(Intact(p, l, l.size));
  EXPECT_EQ(heap.failedAllocs, failures);
  // The run went down every path: failures, moves and growth in place.
  EXPECT_GT(failures, 0);
  EXPECT_GT(moves, 0);
  EXPECT_GT(grownInPlace, 0);
  // Freeing everything gives back the initial chain.
  for (const auto& [p, l] : live) HeapFree(heap, p);
  const auto chain = WalkChain(heap);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].tag, -(kSize - 16));
}

INSTANTIATE_TEST_SUITE_P(Seeds, HeapModel, ::testing::Values(1u, 2u, 3u, 20261231u));

}  // namespace
