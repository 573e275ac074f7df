/// @file
/// Rotation-and-translation transforms: a Q14 3x3 matrix (the images of the
/// local axes) plus a translation in point units.
#pragma once
#include "engine/math/fixed_math.h"

namespace tessalo {

struct Transform {
  int32_t m[9];  ///< m0..m2 local x axis, m3..m5 local y, m6..m8 local z (Q14)
  int32_t tx, ty, tz;
};
static_assert(sizeof(Transform) == 48);

Transform& TransformIdentity(Transform& t);
Transform& TransformCopy(Transform& dst, const Transform& src);
void TransformPoint(const Transform& t, const Vec3& p, Vec3& out);
void TransformVectorInverse(const Transform& t, const Vec3& v, Vec3& out);
Transform& TransformMove(Transform& t, int32_t a, int32_t b, int32_t c);
Transform& TransformRotateX(Transform& t, Angle angle);
Transform& TransformRotateY(Transform& t, Angle angle);
Transform& TransformRotateZ(Transform& t, Angle angle);
Transform& TransformScale(Transform& t, int32_t s);  ///< s / 256

}  // namespace tessalo
