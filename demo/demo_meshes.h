// How the demos load their meshes: the archive name, the formats, the scale,
// the weld and what the mesh's textures are set to (draw mode, two sides, a
// colour-keyed texture). The demo, the peer renderer of the benchmarks
// (bench/peer) and the mesh contact sheets (assetshots) all load through
// these recipes, so that the three draw one and the same object.
#pragma once
#include <cstdint>

#include "engine/mesh/mesh.h"
#include "engine/render/texture.h"

namespace tessalo {

struct DemoMeshRecipe {
  const char* name;       // archive path of the mesh file
  int32_t vertexFormat;   // LoadMesh's formats (kFormatShade, kFormatTexCoords)
  int32_t faceFormat;
  int32_t scale;          // LoadMesh's scale, 256 = 1.0
  int32_t weld;           // 1: vertices at the same place are joined
  // The first `modeCount` textures of the list, by index, get these draw
  // modes (0 opaque, 1 colour-keyed, 2 and above blended) and
  // two-sidedness; the others keep the file's.
  int32_t modeCount;
  uint8_t drawMode[5];
  uint8_t twoSided[5];
  // A texture found by name that is colour-keyed on index 0, drawn in mode 1
  // and seen from both sides (the forest's leaves); nullptr for none. The
  // load fails without it.
  const char* keyedTexture;
};

inline constexpr DemoMeshRecipe kLitSphereMesh = {
    "Mesh/Sph180.msh", 0, kFormatShade | kFormatTexCoords, 200, 0, 0, {}, {}, nullptr};
inline constexpr DemoMeshRecipe kLightSphereMesh = {
    "Mesh/Sph80.msh", kFormatShade, kFormatTexCoords, 60, 0, 0, {}, {}, nullptr};
inline constexpr DemoMeshRecipe kKnotMesh = {
    "Mesh/TKnot2000.msh", kFormatShade, kFormatTexCoords, 320, 0, 0, {}, {}, nullptr};
inline constexpr DemoMeshRecipe kSpindleMesh = {
    "Mesh/Spindle.msh", kFormatShade, kFormatTexCoords, 200, 1, 0, {}, {}, nullptr};
inline constexpr DemoMeshRecipe kHouseMesh = {
    "Mesh/Home0.msh", kFormatShade, kFormatTexCoords, 300, 1, 5,
    {0, 2, 2, 1, 0}, {0, 1, 1, 1, 0}, nullptr};
inline constexpr DemoMeshRecipe kCarMesh = {
    "Mesh/Car0.msh", kFormatShade, kFormatTexCoords, 160, 1, 3, {0, 2, 0}, {0, 1, 0}, nullptr};
inline constexpr DemoMeshRecipe kTreeMesh = {
    "Mesh/Tree.msh", kFormatShade, kFormatTexCoords, 255, 1, 0, {}, {}, "Tga24/Feuil2.tga"};
inline constexpr DemoMeshRecipe kLandMesh = {
    "Mesh/Land.msh", kFormatShade, kFormatTexCoords, 255, 1, 0, {}, {}, nullptr};

// Loads `recipe` with LoadMesh into `mesh` (textures into `textures`, which
// may be nullptr when the recipe sets none) and sets its textures up.
// Returns 1, or 0 when LoadMesh fails (file.error says why) or the keyed
// texture is not in the list (then `*missing`, when given, names it).
int LoadDemoMesh(MeshFile& file, const DemoMeshRecipe& recipe, Mesh& mesh,
                 TextureList* textures, const char** missing = nullptr);

}  // namespace tessalo
