/// @file
/// Rotation-and-translation transforms: a Q14 3x3 matrix (the images of the
/// local axes) plus a translation in point units.
#pragma once
#include "engine/math/fixed_math.h"

namespace tessalo {

/// A placement: the local axes as a Q14 matrix and the origin, in the
/// parent's point units. It maps local points into the parent frame
/// (an object's into the world's, the world's into the view's).
struct Transform {
  int32_t m[9];  ///< m0..m2 local x axis, m3..m5 local y, m6..m8 local z (Q14)
  int32_t tx;    ///< the origin's x in the parent frame
  int32_t ty;    ///< the origin's y
  int32_t tz;    ///< the origin's z
};
static_assert(sizeof(Transform) == 48);

/// Sets `t` to no rotation at the origin; returns it.
Transform& TransformIdentity(Transform& t);
/// Copies `src` into `dst`; returns `dst`.
Transform& TransformCopy(Transform& dst, const Transform& src);
/// The local point `p` in the parent frame.
void TransformPoint(const Transform& t, const Vec3& p, Vec3& out);
/// The parent-frame direction `v` in the local frame (rotation only).
void TransformVectorInverse(const Transform& t, const Vec3& v, Vec3& out);
/// Moves the origin by (a, b, c) along the local axes; returns `t`.
Transform& TransformMove(Transform& t, int32_t a, int32_t b, int32_t c);
/// Turns the local axes about the local x axis by `angle` (8192 per turn).
Transform& TransformRotateX(Transform& t, Angle angle);
/// Turns the local axes about the local y axis.
Transform& TransformRotateY(Transform& t, Angle angle);
/// Turns the local axes about the local z axis.
Transform& TransformRotateZ(Transform& t, Angle angle);
Transform& TransformScale(Transform& t, int32_t s);  ///< s / 256

}  // namespace tessalo
