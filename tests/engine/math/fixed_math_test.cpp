#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/math/fixed_math.h"

using namespace tessalo;

namespace {

const long double kPi = std::acos(-1.0L);

// Points the engine's reciprocal table at one built here for the test.
class WithReciprocalTable : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ReciprocalTable;
    ReciprocalTableFill(table.data());
    ReciprocalTable = table.data();
  }
  void TearDown() override { ReciprocalTable = saved; }
  std::vector<uint32_t> table = std::vector<uint32_t>(8192);
  uint32_t* saved = nullptr;
};

TEST(SinTest, EdgeValues) {
  struct Case {
    Angle angle;
    int32_t value;
  };
  const Case cases[] = {
      {0, 0},         {2048, 16384},   {4096, 0},    {6144, -16384},
      {1, 12},        {-1, -12},       {8192, 0},    {8192 + 2048, 16384},
      {4095, 12},     {4097, -12},     {8191, -12},  {-6144, 16384},
      {INT32_MIN, 0}, {INT32_MAX, -12},
  };
  for (const Case& c : cases) EXPECT_EQ(Sin(c.angle), c.value) << c.angle;
  EXPECT_EQ(Sin(8192 + 100), Sin(100));
  EXPECT_EQ(Sin(-100), -Sin(100));
  EXPECT_EQ(Cos(0), 16384);
  EXPECT_EQ(Cos(2048), 0);
  EXPECT_EQ(Cos(4096), -16384);
  EXPECT_EQ(Cos(INT32_MAX), Sin(2047));  // the angle wraps, not overflows
}

// The whole turn from the quarter wave: trunc(16384 sin(a pi / 4096)).
TEST(SinTest, FullTurnMatchesTheTruncatedSine) {
  for (Angle a = 0; a < 8192; ++a) {
    const long double v = 16384.0L * std::sin(a * kPi / 4096.0L);
    const int32_t expected = (a % 2048 == 0) ? int32_t(std::nearbyint(v)) : int32_t(std::trunc(v));
    ASSERT_EQ(Sin(a), expected) << a;
    ASSERT_EQ(Cos(a), Sin(a + 2048)) << a;
  }
}

TEST(Atan2Test, AxesDiagonalsAndEdgeValues) {
  struct Case {
    int32_t x, y;
    Angle angle;
  };
  const Case cases[] = {
      {1, 0, 1},       {0, 0, 2048},     {0, 5, 2048},    {-5, 0, 4095},
      {0, -5, 6144},   {208, 160, 855},  {1, 1, 1024},    {-1, 1, 3072},
      {-1, -1, 5120},  {1, -1, 7168},    {7, 7, 1024},
      {INT32_MIN, 0, 4095}, {INT32_MIN, INT32_MIN, 5120}, {INT32_MAX, INT32_MIN, 7168},
      {INT32_MAX, -1, 8191},
  };
  for (const Case& c : cases) EXPECT_EQ(Atan2(c.x, c.y), c.angle) << c.x << ", " << c.y;
}

// Large coordinates keep their ratio: (2e9, 1e9) is T[512] + 1.
TEST(Atan2Test, LargeCoordinatesDoNotOverflowTheRatio) {
  EXPECT_EQ(Atan2(2000000000, 1000000000), AtanTable[512] + 1);
  EXPECT_EQ(Atan2(-1000000000, 2000000000), 2049 + AtanTable[512]);
  EXPECT_EQ(Atan2(3000000, 3000000), 1024);
  EXPECT_EQ(Atan2(4000000, 3000000), Atan2(4000, 3000));
}

// Around the circle the result stays within two units of the true angle.
TEST(Atan2Test, FollowsTheDirectionAllAroundTheCircle) {
  for (int k = 0; k < 4096; ++k) {
    const long double t = k * kPi / 2048.0L + 0.0001L;
    const int32_t x = int32_t(std::lround(100000.0L * std::cos(t)));
    const int32_t y = int32_t(std::lround(100000.0L * std::sin(t)));
    const Angle a = Atan2(x, y);
    ASSERT_GE(a, 1);
    ASSERT_LE(a, 8191);
    const long double exact = std::atan2(static_cast<long double>(y), static_cast<long double>(x)) * 4096.0L / kPi;
    long double diff = std::fmod(a - exact + 8192.0L, 8192.0L);
    if (diff > 4096) diff -= 8192;
    ASSERT_LE(std::fabs(diff), 2.0L) << x << ", " << y;
  }
}

TEST(SqrtTest, RangesAndEdgeValues) {
  struct Case {
    int32_t n, root;
  };
  const Case cases[] = {
      {-1, 0},         {INT32_MIN, 0},   {0, 0},          {1, 1},
      {4, 2},          {4095, 63},       {4096, 64},      {10000, 100},
      {0xFFFF, 255},   {0x10000, 256},   {0xFFFFFF, 4095}, {0x1000000, 4096},
      {0x7FFFFFFF, 46330},
  };
  for (const Case& c : cases) EXPECT_EQ(Sqrt(c.n), c.root) << c.n;
  EXPECT_EQ(Sqrt(0x7FFFFFFF), SqrtTable[2047]);
}

TEST_F(WithReciprocalTable, ReciprocalRangesAndEdgeValues) {
  struct Case {
    uint32_t n, value;
  };
  const Case cases[] = {
      {0, 0x400000},    {1, 0x400000},  {100, 41943},       {0x1FFF, 512},
      {0x2000, 512},    {0x9000, 113},  {0x7FFFFF, 0},      {0x800000, 0},
      {0xFFFFFFFF, 0},  {0x400, 4096},  {0x100000, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(Reciprocal(c.n), c.value) << c.n;
  EXPECT_EQ(Reciprocal(0x9000), table[0x900] >> 4);
}

// The reciprocal is read through the current table, not a copy of its own.
TEST_F(WithReciprocalTable, ReciprocalReadsTheCurrentTable) {
  table[100] = 7;
  table[0x900] = 64;
  EXPECT_EQ(Reciprocal(100), 7u);
  EXPECT_EQ(Reciprocal(0x9000), 4u);  // table[0x900] >> 4
}

TEST_F(WithReciprocalTable, WithoutATableTheSameValuesComeFromDivision) {
  std::vector<uint32_t> withTable;
  for (uint32_t n = 0; n < 0x900000; n += 37) withTable.push_back(Reciprocal(n));
  ReciprocalTable = nullptr;
  size_t k = 0;
  for (uint32_t n = 0; n < 0x900000; n += 37) ASSERT_EQ(Reciprocal(n), withTable[k++]) << n;
}

TEST(Log2Test, FloorOfTheLogarithm) {
  struct Case {
    int32_t n, log;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {16, 4}, {100, 6}, {0x40000000, 30}, {0x7FFFFFFF, 30}};
  for (const Case& c : cases) EXPECT_EQ(Log2(c.n), c.log) << c.n;
  EXPECT_EQ(Log2(-5), 0);  // outside the domain, but it returns
}

TEST(FaceNormalTest, CrossProductScaledToSixteenBits) {
  struct Case {
    Vec3 a, b, c, normal;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {0, 0, 15625}},  // 1000000 >> 2 three times
      {{0, 0, 0}, {0, 1000, 0}, {1000, 0, 0}, {0, 0, -15625}},  // other winding
      {{5, 5, 5}, {15, 5, 5}, {5, 15, 5}, {0, 0, 100}},        // small: unchanged
      {{0, 0, 0}, {256, 0, 0}, {0, -128, 0}, {0, 0, -8192}},    // -32768 is shifted too
      {{0, 0, 0}, {181, 0, 0}, {0, 181, 0}, {0, 0, 32761}},     // fits: unchanged
      {{1, 2, 3}, {2, 4, 6}, {3, 6, 9}, {0, 0, 0}},             // degenerate
      {{0, 0, 0}, {0, 300, 0}, {0, 0, 300}, {22500, 0, 0}},     // 90000 >> 2
  };
  for (const Case& c : cases) {
    Vec3 n{1, 1, 1};
    FaceNormal(c.a, c.b, c.c, n);
    EXPECT_EQ(n.x, c.normal.x);
    EXPECT_EQ(n.y, c.normal.y);
    EXPECT_EQ(n.z, c.normal.z);
  }
}

TEST_F(WithReciprocalTable, NormalizeEdgeValues) {
  struct Case {
    Vec3 v, unit;
  };
  const Case cases[] = {
      {{100, 0, 0}, {16383, 0, 0}},
      {{0, -100, 0}, {0, -16384, 0}},  // the shift rounds down
      {{1, 1, 0}, {0, 0, 0}},          // squared length 2 < 4
      {{0, 0, 0}, {0, 0, 0}},
      {{2, 0, 0}, {16384, 0, 0}},
  };
  for (const Case& c : cases) {
    Vec3 v = c.v;
    Normalize(v);
    EXPECT_EQ(v.x, c.unit.x);
    EXPECT_EQ(v.y, c.unit.y);
    EXPECT_EQ(v.z, c.unit.z);
  }
}

// Face normals of arbitrary triangles come out near unit length, pointing
// the same way.
TEST_F(WithReciprocalTable, NormalizedFaceNormalsAreNearUnitLength) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> coordinate(-4000, 4000);
  for (int k = 0; k < 2000; ++k) {
    const Vec3 a{coordinate(rng), coordinate(rng), coordinate(rng)};
    const Vec3 b{coordinate(rng), coordinate(rng), coordinate(rng)};
    const Vec3 c{coordinate(rng), coordinate(rng), coordinate(rng)};
    Vec3 n;
    FaceNormal(a, b, c, n);
    ASSERT_LT(std::abs(n.x), 32768);
    ASSERT_LT(std::abs(n.y), 32768);
    ASSERT_LT(std::abs(n.z), 32768);
    const long double raw = std::hypot(std::hypot((long double)n.x, (long double)n.y), (long double)n.z);
    // Normalize's squared length must fit 32 bits.
    if (raw < 8 || raw > 46000) continue;
    Vec3 u = n;
    Normalize(u);
    const long double length = std::hypot(std::hypot((long double)u.x, (long double)u.y), (long double)u.z);
    ASSERT_NEAR(double(length), 16384.0, 16384.0 * 0.05) << n.x << " " << n.y << " " << n.z;
    const long double dot = ((long double)u.x * n.x + (long double)u.y * n.y + (long double)u.z * n.z) / (length * raw);
    ASSERT_GT(double(dot), 0.99);
  }
}

TEST(RebaseTexCoordsTest, SmallestCoordinateLandsIn0To255) {
  struct Case {
    int16_t in[6], out[6];
  };
  const Case cases[] = {
      {{300, -10, 520, 250, 700, 900}, {44, 246, 264, 506, 444, 1156}},
      {{0, 255, 100, 10, 255, 0}, {0, 255, 100, 10, 255, 0}},  // already small
      {{-256, -257, 0, 0, 256, 1}, {0, 255, 256, 512, 512, 513}},
      {{5000, 4096, 5100, 4200, 5200, 4300}, {136, 0, 236, 104, 336, 204}},
  };
  for (const Case& c : cases) {
    int16_t uv[6];
    std::copy(c.in, c.in + 6, uv);
    RebaseTexCoords(uv);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(uv[k], c.out[k]) << k;
  }
}

}  // namespace
