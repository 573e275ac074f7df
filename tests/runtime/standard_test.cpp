#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/standard.h"

using namespace tessalo;

namespace {

TEST(MemSetTest, WritesTheLowByteAndNothingForNonPositiveCounts) {
  uint8_t buffer[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  MemSet(buffer, 0x1AB, 0);
  MemSet(buffer, 0x1AB, -3);
  EXPECT_EQ(buffer[0], 1);
  MemSet(buffer + 1, 0x1AB, 6);
  const uint8_t expected[8] = {1, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 1};
  EXPECT_EQ(std::memcmp(buffer, expected, 8), 0);
}

TEST(MemCopyTest, CopiesForwardIncludingOntoALowerOverlap) {
  char buffer[] = "abcdefgh";
  MemCopy(buffer, buffer + 2, 5);  // destination below source
  EXPECT_STREQ(buffer, "cdefgfgh");
  MemCopy(buffer, "xyz", 0);
  MemCopy(buffer, "xyz", -1);
  MemCopy(buffer, buffer, 8);
  EXPECT_STREQ(buffer, "cdefgfgh");
  MemCopy(buffer + 5, "XYZ", 3);
  EXPECT_STREQ(buffer, "cdefgXYZ");
}

TEST(StringTest, LengthCopyAndAppend) {
  EXPECT_EQ(StrLen(""), 0);
  EXPECT_EQ(StrLen("Data.pak"), 8);
  char text[32];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(StrCopy(text, "Demo "), text);
  EXPECT_STREQ(text, "Demo ");
  EXPECT_EQ(StrCat(text, "10"), text);
  EXPECT_STREQ(text, "Demo 10");
  StrCat(text, "");
  EXPECT_STREQ(text, "Demo 10");
  StrCopy(text, "");
  EXPECT_EQ(text[0], 0);
}

TEST(IntToTextTest, TableOfValues) {
  struct Case {
    int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {-305, "-305"},
      {1000, "1000"},
      {1000000, "1000000"},
      {1000001, "1000001"},
      {99999999, "99999999"},
      {999999999, "999999999"},
      {1000000000, "1000000000"},
      {1000000007, "1000000007"},
      {1234567890, "1234567890"},
      {2000000000, "2000000000"},
      {2147483647, "2147483647"},
      {-1000000000, "-1000000000"},
      {-2147483647, "-2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const Case& c : cases) {
    char out[12];
    std::memset(out, '#', sizeof out);
    const char* first = IntToText(c.value, out);
    EXPECT_STREQ(out, c.text);
    EXPECT_EQ(first, out + (c.value < 0 ? 1 : 0)) << c.text;
  }
}

// Every digit position, from one million up to the largest integer.
TEST(IntToTextTest, LargeValuesKeepAllTheirDigits) {
  char out[12];
  for (int64_t v = 1000000; v <= INT32_MAX; v += 999983) {
    IntToText(int32_t(v), out);
    ASSERT_EQ(std::string(out), std::to_string(v));
    IntToText(int32_t(-v), out);
    ASSERT_EQ(std::string(out), std::to_string(-v));
  }
  for (int32_t v : {1000000, 10000000, 100000000, 1000000000}) {
    IntToText(v - 1, out);
    EXPECT_EQ(std::string(out), std::to_string(v - 1));
  }
}

int CompareInt(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a);
  const int32_t y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

struct Record {  // odd size: elements are swapped byte by byte
  uint8_t key;
  uint8_t tag[2];
};
int CompareRecord(const void* a, const void* b) {
  return int(static_cast<const Record*>(a)->key) - int(static_cast<const Record*>(b)->key);
}

TEST(SortElementsTest, SortsRandomSortedReversedAndEqualInputs) {
  std::mt19937 rng(5);
  std::vector<std::vector<int32_t>> inputs;
  for (int n : {2, 3, 10, 1000}) {
    std::vector<int32_t> v(n);
    for (auto& x : v) x = int32_t(rng() % 50) - 25;
    inputs.push_back(v);
  }
  std::vector<int32_t> ascending(500), descending(500);
  for (int i = 0; i < 500; ++i) ascending[i] = i, descending[i] = 500 - i;
  inputs.push_back(ascending);
  inputs.push_back(descending);
  inputs.push_back(std::vector<int32_t>(2000, 9));  // many equal elements
  for (auto v : inputs) {
    auto expected = v;
    std::sort(expected.begin(), expected.end());
    SortElements(v.data(), int32_t(v.size()), 4, CompareInt);
    EXPECT_EQ(v, expected);
  }
}

TEST(SortElementsTest, MovesWholeElementsOfAnySize) {
  std::vector<Record> records;
  for (int i = 0; i < 300; ++i) records.push_back({uint8_t((i * 37) % 256), {uint8_t(i), uint8_t(i >> 8)}});
  SortElements(records.data(), int32_t(records.size()), sizeof(Record), CompareRecord);
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(records[i - 1].key, records[i].key);
    }
    const int original = records[i].tag[0] | records[i].tag[1] << 8;
    EXPECT_EQ(records[i].key, uint8_t((original * 37) % 256));
  }
}

TEST(SortElementsTest, RefusedArgumentsLeaveTheArrayUntouched) {
  int32_t v[3] = {3, 2, 1};
  SortElements(v, 1, 4, CompareInt);
  SortElements(v, 3, 4, nullptr);
  SortElements(v, 0, 4, CompareInt);
  SortElements(v, -3, 4, CompareInt);
  SortElements(v, 3, 0, CompareInt);
  SortElements(nullptr, 3, 4, CompareInt);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 1);
}

TEST(RandomTest, SequenceFromTheStartSeedAndWrapAround) {
  SetRandomSeed(1280);
  EXPECT_EQ(Random(), 14155);
  EXPECT_EQ(Random(), 155780);
  EXPECT_EQ(Random(), 1713655);
  // The product wraps modulo 2^32 before the top bit is masked off.
  SetRandomSeed(0x7FFFFFFF);
  EXPECT_EQ(Random(), 64);
  SetRandomSeed(0x40000000);
  EXPECT_EQ(Random(), int32_t((uint64_t(0x40000000) * 11 + 75) % (1ull << 32) & 0x7FFFFFFF));
}

TEST(NameHashTest, FoldsAsciiCaseAndWidensHighBytesAsSigned) {
  EXPECT_EQ(NameHash(nullptr), 0u);
  EXPECT_EQ(NameHash(""), 0x811C9DC5u);
  EXPECT_EQ(NameHash("A"), 0xC40BF6CCu);
  EXPECT_EQ(NameHash("a"), 0xC40BF6CCu);
  EXPECT_EQ(NameHash("data"), 0xC407FAE5u);
  EXPECT_EQ(NameHash("DaTa"), NameHash("DATA"));
  EXPECT_EQ(NameHash("mesh\\knot.msh"), NameHash("MESH\\KNOT.MSH"));
  EXPECT_EQ(NameHash("\x80"), 0x04F3B29Fu);  // enters as 0xFFFFFF80
  EXPECT_EQ(NameHash("\xE9"), 0xEBF38B44u);
  EXPECT_NE(NameHash("\xE9"), NameHash("\xC9"));  // only a to z fold
  EXPECT_NE(NameHash("{"), NameHash("["));
  EXPECT_NE(NameHash("`"), NameHash("@"));
}

}  // namespace
