// The shared byte readers: little-endian fields, the bounded cursor, CRC-32.
#include "runtime/bytes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tessalo;

namespace {

TEST(Bytes, LittleEndianFieldsAtAnyAlignment) {
  const uint8_t b[7] = {0x00, 0x78, 0x56, 0x34, 0x12, 0xFF, 0x80};
  EXPECT_EQ(ReadLe16(b + 1), 0x5678u);
  EXPECT_EQ(ReadLe32(b + 1), 0x12345678u);
  EXPECT_EQ(ReadLe16(b + 5), 0x80FFu);
  EXPECT_EQ(ReadLe32(b + 3), 0x80FF1234u);  // the top bit stays unsigned
}

TEST(Bytes, CursorNeverPassesTheEnd) {
  const uint8_t b[6] = {1, 0, 2, 0, 0, 0};
  ByteCursor c = {b, b + 6};
  uint32_t v = 0;
  EXPECT_TRUE(TakeLe16(c, v));
  EXPECT_EQ(v, 1u);
  EXPECT_TRUE(TakeLe32(c, v));
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(Remaining(c), 0u);
  v = 99;
  EXPECT_FALSE(TakeLe16(c, v));
  EXPECT_EQ(v, 99u);
  ByteCursor d = {b, b + 3};
  EXPECT_FALSE(TakeLe32(d, v));  // three bytes left: nothing taken
  EXPECT_EQ(d.at, b);
  EXPECT_EQ(Take(d, 3), b);
  EXPECT_EQ(Take(d, 1), nullptr);
}

TEST(Bytes, Crc32IsIeeeAndContinues) {
  const char* text = "123456789";
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  EXPECT_EQ(Crc32(p, 9), 0xCBF43926u);  // the standard check value
  EXPECT_EQ(Crc32(p + 4, 5, Crc32(p, 4)), 0xCBF43926u);
  EXPECT_EQ(Crc32(p, 0), 0u);
}

}  // namespace
