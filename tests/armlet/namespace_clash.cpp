// An application with its own global Mesh, Texture, Random, Free and Sin
// beside the engine's: the umbrella header must bring none of the engine's
// names into the global namespace, so that these compile and the unqualified
// calls below reach the application's own functions. Built against the
// staged public headers only; a clash fails the build.
#include <tessalo/tessalo.h>

#if !defined(TESSALO_VERSION_MAJOR) || !defined(TESSALO_VERSION_MINOR) || \
    !defined(TESSALO_VERSION_PATCH) || !defined(TESSALO_VERSION_STRING)
#error "tessalo.h defines no version"
#endif

struct Mesh {
  int triangles;
};
struct Texture {
  int id;
};
int Random() { return 4; }
void Free(void* p) { static_cast<Mesh*>(p)->triangles = 0; }
int Sin(int x) { return x; }

int UseBoth(tessalo::RenderContext& ctx, tessalo::MeshFile& file, tessalo::Mesh& engineMesh) {
  Mesh own{Random()};
  Texture texture{Sin(3)};
  Free(&own);
  tessalo::ScreenVertex v{};
  tessalo::DrawTriangle(ctx, v, v, v, 0, 0);
  if (!tessalo::RenderContextCreate(ctx, -64, -4095, 60)) return 0;
  return tessalo::LoadMesh(file, "Mesh/A.msh", engineMesh, 0, 0, 256, nullptr, 0) + own.triangles +
         texture.id;
}
