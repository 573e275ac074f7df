// The forest benchmark's terrain query, shared with its tests.
#pragma once
#include <cstdint>

struct Mesh;

// The y of the vertex nearest to (x, z) in the x-z plane (squared distance
// in 32 bits, the first vertex found wins a tie); 32768 for an empty mesh.
int32_t LandHeight(const Mesh& mesh, int32_t x, int32_t z);
