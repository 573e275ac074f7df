// The demos' mesh recipes (demo_meshes.h): a mesh loaded and its textures set
// up as the demo draws it. Armlet code: the engine's loaders only.
#include "demo/demo_meshes.h"

namespace tessalo {

int LoadDemoMesh(MeshFile& file, const DemoMeshRecipe& recipe, Mesh& mesh,
                 TextureList* textures, const char** missing) {
  if (!LoadMesh(file, recipe.name, mesh, recipe.vertexFormat, recipe.faceFormat, recipe.scale,
                textures, recipe.weld))
    return 0;
  if (textures == nullptr) return 1;
  for (int32_t i = 0; i < recipe.modeCount && i < textures->count; ++i) {
    textures->items[i].drawMode = recipe.drawMode[i];
    textures->items[i].twoSided = recipe.twoSided[i];
  }
  if (recipe.keyedTexture != nullptr) {
    Texture* keyed = TextureListFind(*textures, recipe.keyedTexture, nullptr);
    if (keyed == nullptr) {
      if (missing != nullptr) *missing = recipe.keyedTexture;
      return 0;
    }
    TextureSetKey(*keyed, 0);
    keyed->drawMode = 1;
    keyed->twoSided = 1;
  }
  return 1;
}

}  // namespace tessalo
