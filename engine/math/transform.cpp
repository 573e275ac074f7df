// Rotation-and-translation transforms: building them from the identity by
// local moves, rotations and a scale, and applying them to points and
// (transposed) to direction vectors. Every output component sums its three
// 32-bit products and then shifts once.
#include "engine/math/transform.h"

namespace tessalo {

namespace {

// (a0 b0 + a1 b1 + a2 b2) >> 14, the products and sum wrapping modulo 2^32.
int32_t Dot14(int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
  return AddWrap(AddWrap(MulWrap(a0, b0), MulWrap(a1, b1)), MulWrap(a2, b2)) >> 14;
}

// Combines two rows k = 0..2 as p' = (p c + q s) >> 14, q' = (q c - p s) >> 14,
// from the old values of both. Each rotation is this with its own pair of
// rows (and, for Y, the rows swapped so that the signs come out as written).
void RotateRows(int32_t* p, int32_t* q, Angle angle) {
  const int32_t s = static_cast<int16_t>(Sin(angle));
  const int32_t c = static_cast<int16_t>(Cos(angle));
  for (int k = 0; k < 3; ++k) {
    const int32_t pk = p[k];
    const int32_t qk = q[k];
    p[k] = AddWrap(MulWrap(pk, c), MulWrap(qk, s)) >> 14;
    q[k] = SubWrap(MulWrap(qk, c), MulWrap(pk, s)) >> 14;
  }
}

}  // namespace

Transform& TransformIdentity(Transform& t) {
  t = Transform{{16384, 0, 0, 0, 16384, 0, 0, 0, 16384}, 0, 0, 0};
  return t;
}

Transform& TransformCopy(Transform& dst, const Transform& src) {
  dst = src;
  return dst;
}

void TransformPoint(const Transform& t, const Vec3& p, Vec3& out) {
  const Vec3 q = p;
  const int32_t* m = t.m;
  out.x = AddWrap(t.tx, Dot14(q.x, m[0], q.y, m[3], q.z, m[6]));
  out.y = AddWrap(t.ty, Dot14(q.x, m[1], q.y, m[4], q.z, m[7]));
  out.z = AddWrap(t.tz, Dot14(q.x, m[2], q.y, m[5], q.z, m[8]));
}

void TransformVectorInverse(const Transform& t, const Vec3& v, Vec3& out) {
  const Vec3 q = v;
  const int32_t* m = t.m;
  out.x = Dot14(q.x, m[0], q.y, m[1], q.z, m[2]);
  out.y = Dot14(q.x, m[3], q.y, m[4], q.z, m[5]);
  out.z = Dot14(q.x, m[6], q.y, m[7], q.z, m[8]);
}

Transform& TransformMove(Transform& t, int32_t a, int32_t b, int32_t c) {
  const int32_t* m = t.m;
  t.tx = AddWrap(t.tx, Dot14(a, m[0], b, m[3], c, m[6]));
  t.ty = AddWrap(t.ty, Dot14(a, m[1], b, m[4], c, m[7]));
  t.tz = AddWrap(t.tz, Dot14(a, m[2], b, m[5], c, m[8]));
  return t;
}

// y' = (y c + z s) >> 14, z' = (z c - y s) >> 14
Transform& TransformRotateX(Transform& t, Angle angle) {
  RotateRows(t.m + 3, t.m + 6, angle);
  return t;
}

// z' = (z c + x s) >> 14, x' = (x c - z s) >> 14
Transform& TransformRotateY(Transform& t, Angle angle) {
  RotateRows(t.m + 6, t.m + 0, angle);
  return t;
}

// x' = (x c + y s) >> 14, y' = (y c - x s) >> 14
Transform& TransformRotateZ(Transform& t, Angle angle) {
  RotateRows(t.m + 0, t.m + 3, angle);
  return t;
}

Transform& TransformScale(Transform& t, int32_t s) {
  for (int32_t& m : t.m) m = MulWrap(s, m) >> 8;
  return t;
}

}  // namespace tessalo
