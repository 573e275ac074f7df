// Every entry of the constant tables recomputed from its rule in long double
// (independently of the exact-integer generator that wrote them), plus the
// reciprocal table a render context fills.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/fixed_math.h"

using namespace tessalo;

namespace {

const long double kPi = std::acos(-1.0L);

// floor(x), accepting x only when it is clearly away from an integer unless
// it is one of the listed exact cases, where x is rounded instead.
int64_t FloorChecked(long double x, bool exact) {
  const long double nearest = std::nearbyint(x);
  if (exact) {
    EXPECT_LT(std::fabs(x - nearest), 1e-9L);
    return int64_t(nearest);
  }
  EXPECT_GT(std::fabs(x - nearest), 1e-9L) << "too close to an integer to decide: " << double(x);
  return int64_t(std::floor(x));
}

TEST(TablesTest, SinTableIsTheTruncatedQuarterWave) {
  for (int i = 0; i <= 2048; ++i) {
    SCOPED_TRACE(i);
    const long double v = 16384.0L * std::sin(i * kPi / 4096.0L);
    ASSERT_EQ(SinTable[i], FloorChecked(v, i == 0 || i == 2048));
  }
  EXPECT_EQ(SinTable[1], 12);
  EXPECT_EQ(SinTable[4], 50);
  for (int i = 2040; i < 2048; ++i) EXPECT_EQ(SinTable[i], 16383);
}

TEST(TablesTest, AtanTableIsTheTruncatedArcTangentWithItsLastEntry1023) {
  for (int i = 0; i < 1024; ++i) {
    SCOPED_TRACE(i);
    const long double v = 4096.0L / kPi * std::atan(i / 1024.0L);
    ASSERT_EQ(AtanTable[i], FloorChecked(v, i == 0));
  }
  EXPECT_EQ(AtanTable[1024], 1023);
  EXPECT_EQ(AtanTable[1023], 1023);
  const uint16_t telling[] = {0, 1, 2, 3, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(AtanTable[i], telling[i]);
}

TEST(TablesTest, SqrtTableIsTheNearestInteger) {
  for (int i = 0; i < 4096; ++i) {
    SCOPED_TRACE(i);
    const long double v = 1024.0L * std::sqrt(static_cast<long double>(i));
    const long double fraction = v - std::floor(v);
    ASSERT_GT(std::fabs(fraction - 0.5L), 1e-9L);
    ASSERT_EQ(SqrtTable[i], int64_t(std::floor(v + 0.5L)));
  }
  EXPECT_EQ(SqrtTable[1], 1024);
  EXPECT_EQ(SqrtTable[2], 1448);
  EXPECT_EQ(SqrtTable[3], 1774);
  EXPECT_EQ(SqrtTable[4], 2048);
  EXPECT_EQ(SqrtTable[4095], 65528);
}

TEST(TablesTest, ReciprocalTableFillFollowsItsRule) {
  std::vector<uint32_t> table(8192, 0xDEADBEEF);
  ReciprocalTableFill(table.data());
  EXPECT_EQ(table[0], 0x400000u);
  for (uint32_t i = 1; i < 8192; ++i) ASSERT_EQ(table[i], 0x400000u / i) << i;
  EXPECT_EQ(table[8191], 512u);
}

}  // namespace
