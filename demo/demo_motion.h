// The motion, lighting and shapes of the demos that the benchmarks draw, one
// definition each: the demos call them, and so does the peer renderer
// (bench/peer), so that both draw the same scenes frame for frame. Part of
// the armlet: freestanding, integer math only.
#pragma once
#include <cstdint>

#include "engine/math/fixed_math.h"
#include "engine/math/transform.h"

namespace tessalo {

struct Mesh;

// Shade of the first `count` normals (three Q14 values each) lit from the
// point (lx, ly, lz), seen from the object placed by `object`: base +
// (-d >> 20) x gain / 256, at most 255, where d is the normal's product with
// the light vector; normals turned away keep the base.
void LightFromPoint(Mesh& mesh, const int16_t* normals, const Transform& object, int32_t lx,
                    int32_t ly, int32_t lz, int32_t count, int32_t base, int32_t gain);

// ---- Slots 6 to 8: the turning cube ----------------------------------------------

// Corners (x 50) of the textured cube of slots 7 and 8, its faces, and the
// texture coordinates of each face (u, v of its three corners, x 256).
inline constexpr int8_t kTexturedCubeCorners[8][3] = {
    {-1, 1, -1}, {1, 1, -1}, {-1, 1, 1}, {1, 1, 1},
    {-1, -1, 1}, {1, -1, 1}, {-1, -1, -1}, {1, -1, -1}};
inline constexpr uint8_t kTexturedCubeFaces[12][3] = {{1, 0, 2}, {2, 3, 1}, {4, 5, 3}, {3, 2, 4},
                                                      {0, 6, 4}, {4, 2, 0}, {6, 7, 5}, {5, 4, 6},
                                                      {6, 0, 1}, {1, 7, 6}, {7, 1, 3}, {3, 5, 7}};
inline constexpr uint8_t kTexturedCubeUvKind[12] = {0, 1, 1, 0, 1, 0, 1, 0, 2, 3, 0, 1};
inline constexpr int16_t kTexturedCubeUv[4][6] = {{256, 0, 256, 256, 0, 256},
                                                  {0, 256, 0, 0, 256, 0},
                                                  {256, 256, 0, 256, 0, 0},
                                                  {0, 0, 256, 0, 256, 256}};

// The cube's camera: 200 units away, turned about x, y and z by angles[0..2].
void CubeCamera(Transform& camera, const Angle angles[3]);
// The cube's turn from one frame to the next.
void CubeAdvance(Angle angles[3]);

// ---- Slot 10: the torus knot ----------------------------------------------------

// Places the knot for this frame (300 units away, turned by angles[0..2])
// and turns the angles on for the next one.
void KnotMotion(Transform& object, Angle angles[3]);
// The knot's light, on the normals of its first 1000 vertices.
void KnotLight(Mesh& mesh, const int16_t* normals, const Transform& object);

// ---- Slot 12: the house with transparent windows --------------------------------

// Turns the house's yaw on and places it for this frame.
void HouseMotion(Transform& object, Angle& yaw);
// The house's light, on the normals of its first 88 vertices.
void HouseLight(Mesh& mesh, const int16_t* normals, const Transform& object);

}  // namespace tessalo
