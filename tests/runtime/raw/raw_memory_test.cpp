// The raw image's memcpy, memset and memmove, built here under other names
// so that they can run beside the C library's, checked against it for every
// small length, alignment and overlap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

extern "C" {
void* RawMemcpy(void* destination, const void* source, size_t n);
void* RawMemset(void* destination, int value, size_t n);
void* RawMemmove(void* destination, const void* source, size_t n);
}

namespace {

std::vector<uint8_t> Numbered(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + 1);
  return v;
}

TEST(RawMemory, CopyMatchesForEveryLengthAndAlignment) {
  const auto source = Numbered(96);
  for (size_t from = 0; from < 8; ++from) {
    for (size_t to = 0; to < 8; ++to) {
      for (size_t n = 0; n < 64; ++n) {
        std::vector<uint8_t> got(96, 0xCC), want(96, 0xCC);
        EXPECT_EQ(RawMemcpy(got.data() + to, source.data() + from, n), got.data() + to);
        std::memcpy(want.data() + to, source.data() + from, n);
        ASSERT_EQ(got, want) << from << " " << to << " " << n;
      }
    }
  }
}

TEST(RawMemory, MoveHandlesOverlapBothWays) {
  for (size_t from = 0; from < 24; ++from) {
    for (size_t to = 0; to < 24; ++to) {
      for (size_t n = 0; n + (from > to ? from : to) <= 64; n += 3) {
        auto got = Numbered(64);
        auto want = got;
        EXPECT_EQ(RawMemmove(got.data() + to, got.data() + from, n), got.data() + to);
        std::memmove(want.data() + to, want.data() + from, n);
        ASSERT_EQ(got, want) << from << " " << to << " " << n;
      }
    }
  }
}

TEST(RawMemory, SetWritesTheLowByte) {
  for (size_t at = 0; at < 8; ++at) {
    for (size_t n = 0; n < 40; ++n) {
      std::vector<uint8_t> got(56, 0x11), want(56, 0x11);
      EXPECT_EQ(RawMemset(got.data() + at, 0x1A5, n), got.data() + at);
      std::memset(want.data() + at, 0xA5, n);
      ASSERT_EQ(got, want) << at << " " << n;
    }
  }
}

}  // namespace
