// assetshots OUT_DIR: draws every generated mesh through the engine (render
// context, LoadMesh from an archive of the generated data, DrawTriangleList)
// from four sides and writes each as OUT_DIR/<mesh>.png, the back buffer
// shown through the context's shade table, so that a person can check the
// models as the device shows them. Vertex shades come from a fixed light.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_meshes.h"
#include "engine/math/transform.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "platform/files/png_file.h"
#include "runtime/heap.h"
#include "tools/generators/assetgen/assets.h"
#include "tools/generators/assetgen/sheet.h"
#include "tools/lib/pak/pak_writer.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

// Each mesh as its demo loads it (demo/demo_meshes.h), from this pitch.
struct Shot {
  const DemoMeshRecipe& recipe;
  Angle pitch;
};

const Shot kShots[] = {
    {kKnotMesh, 600},   {kLitSphereMesh, 600}, {kLightSphereMesh, 600}, {kSpindleMesh, 500},
    {kHouseMesh, 400},  {kCarMesh, 500},       {kTreeMesh, 300},        {kLandMesh, 900},
};

std::vector<uint8_t> BuildArchive() {
  std::vector<PakInput> inputs;
  for (const assetgen::OutputFile& f : assetgen::MakeAllFiles())
    inputs.push_back(PakInputFromPath(f.name, f.bytes));
  return PakBuild(inputs, PakMode::kAuto).archive;
}

// Shades every vertex from its normal with a light from the upper left front.
void LightVertices(Mesh& mesh) {
  std::vector<int16_t> normals(size_t(mesh.vertexCount) * 3);
  if (!MeshVertexNormals(mesh, normals.data(), 3)) return;
  for (int32_t i = 0; i < mesh.vertexCount; ++i)
    MeshSetShade(mesh, i, ShadeFromNormal(&normals[i * 3]));
}

bool DrawShot(const Shot& shot, const std::string& path) {
  HeapReset();
  RenderContext ctx{};
  TextureList list{};
  MeshFile file{};
  Mesh mesh{};
  const DemoMeshRecipe& recipe = shot.recipe;
  if (!RenderContextCreate(ctx, -64, -4095, 60) || !TextureListInit(list, 6) ||
      !LoadDemoMesh(file, recipe, mesh, &list)) {
    std::fprintf(stderr, "assetshots: %s does not load (error %d)\n", recipe.name, file.error);
    return false;
  }
  if (recipe.vertexFormat & kFormatShade) LightVertices(mesh);
  SetRenderBuffers(ctx, mesh.vertexCount, 0);
  ctx.perspectiveTexturing = 1;

  Vec3 lo{32767, 32767, 32767}, hi{-32767, -32767, -32767};
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vec3 v = MeshGetVertex(mesh, i);
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  const int32_t cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2, cz = (lo.z + hi.z) / 2;
  const int32_t radius = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) / 2;
  const int32_t distance = std::min(3800, radius * 2 + 64);

  // Four views side by side in two rows: front, left, back, right.
  const int W = 240, H = 320;
  std::vector<uint8_t> rgb(size_t(W) * 2 * H * 2 * 3);
  for (int view = 0; view < 4; ++view) {
    Transform camera;
    TransformIdentity(camera);
    TransformMove(camera, 0, 0, -distance);
    TransformRotateX(camera, shot.pitch);
    TransformRotateY(camera, Angle(view * 2048 + 600));
    TransformMove(camera, -cx, -cy, -cz);
    ctx.camera = &camera;
    ClearBackBuffer(ctx, 2);
    DrawTriangleList(ctx, mesh, &list);
    const std::vector<uint8_t> frame = BackBufferRgb(ctx);
    for (int y = 0; y < H; ++y)
      std::memcpy(&rgb[((size_t(view / 2) * H + y) * W * 2 + size_t(view % 2) * W) * 3],
                  &frame[size_t(y) * W * 3], size_t(W) * 3);
  }
  std::string error;
  if (platform::WritePng8(path, rgb.data(), W * 2, H * 2, 3, error)) return true;
  std::fprintf(stderr, "assetshots: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetshots OUT_DIR\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  const std::vector<uint8_t> archive = BuildArchive();
  ArmletSandbox sandbox;
  if (archive.empty() || !sandbox.Start(archive)) return 1;
  int failures = 0;
  for (const Shot& shot : kShots) {
    std::string base = shot.recipe.name;
    base = base.substr(base.rfind('/') + 1);
    base = base.substr(0, base.rfind('.'));
    const std::string path = std::string(argv[1]) + "/" + base + ".png";
    if (DrawShot(shot, path)) std::printf("%s\n", path.c_str());
    else ++failures;
  }
  return failures ? 1 : 0;
}
