#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/math/transform.h"

using namespace tessalo;

namespace {

void ExpectVec(const Vec3& v, int32_t x, int32_t y, int32_t z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

void ExpectRows(const Transform& t, std::initializer_list<int32_t> m) {
  int k = 0;
  for (int32_t v : m) EXPECT_EQ(t.m[k++], v) << "m" << k - 1;
}

TEST(TransformTest, IdentityAndCopy) {
  Transform t;
  std::fill(std::begin(t.m), std::end(t.m), 99);
  t.tx = t.ty = t.tz = 99;
  EXPECT_EQ(&TransformIdentity(t), &t);
  ExpectRows(t, {16384, 0, 0, 0, 16384, 0, 0, 0, 16384});
  EXPECT_EQ(t.tx | t.ty | t.tz, 0);
  Vec3 p{5, -7, 9};
  TransformPoint(t, p, p);  // in place
  ExpectVec(p, 5, -7, 9);

  Transform u;
  TransformRotateX(t, 300);
  TransformMove(t, 1, 2, 3);
  EXPECT_EQ(&TransformCopy(u, t), &u);
  EXPECT_EQ(std::memcmp(&u, &t, sizeof t), 0);
}

// Each rotation by a quarter turn on the identity, as rows and as a mapping.
TEST(TransformTest, QuarterTurnsAboutEachAxis) {
  struct Case {
    Transform& (*rotate)(Transform&, Angle);
    std::initializer_list<int32_t> rows;
    Vec3 mapsX;
  };
  const Case cases[] = {
      {TransformRotateX, {16384, 0, 0, 0, 0, 16384, 0, -16384, 0}, {1, 0, 0}},
      {TransformRotateY, {0, 0, -16384, 0, 16384, 0, 16384, 0, 0}, {0, 0, -1}},
      {TransformRotateZ, {0, 16384, 0, -16384, 0, 0, 0, 0, 16384}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    Transform t;
    c.rotate(TransformIdentity(t), 2048);
    ExpectRows(t, c.rows);
    Vec3 out;
    TransformPoint(t, Vec3{1, 0, 0}, out);
    ExpectVec(out, c.mapsX.x, c.mapsX.y, c.mapsX.z);
  }
}

TEST(TransformTest, MoveFollowsTheTransformsOwnAxes) {
  Transform t;
  TransformMove(TransformIdentity(t), 0, 0, -100);
  EXPECT_EQ(t.tz, -100);
  EXPECT_EQ(t.tx, 0);

  TransformRotateY(TransformIdentity(t), 2048);
  ExpectRows(t, {0, 0, -16384, 0, 16384, 0, 16384, 0, 0});
  TransformMove(t, 0, 0, -100);
  EXPECT_EQ(t.tx, -100);
  EXPECT_EQ(t.tz, 0);
  // Rotations turn about the object's own origin: the translation stays.
  TransformRotateZ(t, 777);
  EXPECT_EQ(t.tx, -100);
}

// Three products are summed before the one shift; the shift is arithmetic.
TEST(TransformTest, ProductsAreSummedBeforeOneArithmeticShift) {
  Transform t;
  TransformIdentity(t);
  for (int32_t& m : t.m) m = 8192;  // 0.5 everywhere
  t.tx = 10;
  Vec3 out;
  TransformPoint(t, Vec3{1, 1, 1}, out);  // 3 x 0.5 = 1.5 -> 1, not 0 + 0 + 0
  ExpectVec(out, 11, 1, 1);
  TransformPoint(t, Vec3{-1, 0, 0}, out);  // -0.5 -> -1
  ExpectVec(out, 9, -1, -1);
  TransformVectorInverse(t, Vec3{1, 1, 1}, out);
  ExpectVec(out, 1, 1, 1);
  TransformMove(t, 1, 1, 1);
  EXPECT_EQ(t.tx, 11);
}

TEST(TransformTest, VectorInverseUndoesARotation) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> angle(0, 8191), coordinate(-20000, 20000);
  for (int k = 0; k < 500; ++k) {
    Transform t;
    TransformIdentity(t);
    TransformRotateX(t, angle(rng));
    TransformRotateY(t, angle(rng));
    TransformRotateZ(t, angle(rng));
    const Vec3 p{coordinate(rng), coordinate(rng), coordinate(rng)};
    Vec3 q, back;
    TransformPoint(t, p, q);
    TransformVectorInverse(t, q, back);
    ASSERT_NEAR(back.x, p.x, 16);
    ASSERT_NEAR(back.y, p.y, 16);
    ASSERT_NEAR(back.z, p.z, 16);
  }
}

TEST(TransformTest, ScaleMultipliesTheMatrixOnly) {
  Transform t;
  TransformIdentity(t);
  t.tx = 40;
  TransformScale(t, 128);
  ExpectRows(t, {8192, 0, 0, 0, 8192, 0, 0, 0, 8192});
  EXPECT_EQ(t.tx, 40);
  TransformRotateZ(TransformIdentity(t), 1000);
  Transform before = t;
  TransformScale(t, 256);
  EXPECT_EQ(std::memcmp(&before, &t, sizeof t), 0);
  TransformScale(t, 512);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(t.m[k], before.m[k] * 2);
}

}  // namespace
