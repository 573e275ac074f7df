// Private to the engine's meshes: the order in which MeshBuildTriangleLists
// sorts the faces, declared here for its own test.
#pragma once

namespace tessalo {

// Orders two signed 32-bit sort keys for SortElements: -1, 0 or 1.
int CompareKeys(const void* a, const void* b);

}  // namespace tessalo
