// Test helper: walks a heap's block chain from the outside and checks it
// against the layout rules (headers linked both ways, no two free blocks
// side by side, an end marker at endOffset, counts and sums that match the
// statistics).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/heap.h"

struct ChainBlock {
  int32_t offset;
  int32_t prevTag;
  int32_t tag;
};

inline int32_t HeaderWord(const tessalo::Heap& heap, int32_t offset, int word) {
  int32_t v;
  std::memcpy(&v, heap.base + offset + 4 * word, 4);
  return v;
}

// The blocks of the chain, end marker included; fails the test and returns
// what it has when the chain is broken.
inline std::vector<ChainBlock> WalkChain(const tessalo::Heap& heap) {
  std::vector<ChainBlock> blocks;
  int64_t o = 0;
  int32_t previous = 0;
  int64_t inUse = 0;
  while (true) {
    if (o < 0 || o > heap.endOffset || o % 4 != 0) {
      ADD_FAILURE() << "chain leaves the heap at offset " << o;
      return blocks;
    }
    const ChainBlock b{int32_t(o), HeaderWord(heap, int32_t(o), 0), HeaderWord(heap, int32_t(o), 1)};
    EXPECT_EQ(b.prevTag, previous) << "back link at offset " << o;
    if (!blocks.empty() && previous < 0) {
      EXPECT_GE(b.tag, 0) << "two free blocks side by side at offset " << o;
    }
    blocks.push_back(b);
    if (b.tag == 0) break;
    if (b.tag > 0) inUse += b.tag;
    EXPECT_EQ(b.tag % 4, 0);
    previous = b.tag;
    o += 8 + (b.tag < 0 ? -int64_t(b.tag) : b.tag);
  }
  EXPECT_EQ(blocks.back().offset, heap.endOffset) << "end marker before endOffset";
  EXPECT_EQ(int32_t(blocks.size()), heap.blockCount);
  EXPECT_EQ(inUse, heap.bytesInUse);
  return blocks;
}
