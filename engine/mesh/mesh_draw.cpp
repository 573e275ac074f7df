// Per-frame drawing of a mesh as seen by the context's camera.
#include "engine/mesh/mesh.h"

#include "engine/render/render_context.h"

int32_t DrawTriangleList(RenderContext& ctx, const Mesh& mesh, const TextureList* textures) {
  (void)ctx;
  (void)mesh;
  (void)textures;
  return 0;
}
