// The forest benchmark's scene: its terrain query, the camera's path, the
// trees' places and the views drawn each frame, shared with its tests and
// with the peer renderer (bench/peer) so that both fly the same flight.
#pragma once
#include <cstdint>

#include "engine/math/fixed_math.h"
#include "engine/math/transform.h"

namespace tessalo {

struct Mesh;

constexpr int32_t kForestPathPoints = 512;
constexpr int32_t kForestTrees = 20;

// One point of the camera's closed path: where it is (y above the land) and
// which way it looks.
struct ForestPathPoint {
  int16_t x, y, z;
  int16_t heading;
};

struct ForestTree {
  int32_t x, y, z;
  int32_t size;  // 8.8
};

// The y of the vertex nearest to (x, z) in the x-z plane (squared distance
// in 32 bits, the first vertex found wins a tie); 32768 for an empty mesh.
int32_t LandHeight(const Mesh& mesh, int32_t x, int32_t z);

// The eight corners of the mesh's bounding box, by which a tree is culled.
void ForestBoundingBox(const Mesh& mesh, Vec3 corners[8]);

// The camera's path over the land: a figure of eight 140 units above the
// nearest vertex, within 60 % of the land's shorter half side.
void ForestBuildPath(const Mesh& land, ForestPathPoint path[kForestPathPoints]);

// Places the trees at random (RandomBits) on the land, apart from each other
// and from the path, each on the land's height with a random size.
void ForestPlaceTrees(const Mesh& land, const ForestPathPoint path[kForestPathPoints],
                      ForestTree trees[kForestTrees]);

// Moves the camera one point on along the path (position wraps, height is
// smoothed) and sets view for this frame.
void ForestStep(const ForestPathPoint path[kForestPathPoints], int32_t& position,
                int32_t& height, Transform& view);

// A tree's transform within view.
void ForestTreeView(const Transform& view, const ForestTree& tree, Transform& treeView);

}  // namespace tessalo
