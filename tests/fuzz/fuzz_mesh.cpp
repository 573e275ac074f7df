// LoadMesh of arbitrary bytes as "Mesh/Fuzz.msh" beside a few small
// textures, in each pair of formats the demos load with (and the untextured
// one of the logo), each followed by one DrawTriangleList of the result. The
// first header bytes, which the reader does not interpret, place the camera
// and pick the scale. A refused file reports one of the mesh file errors;
// every load gives back all it allocated once the mesh and the textures are
// freed.
#include <cstdint>
#include <vector>

#include "engine/math/transform.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "runtime/heap.h"
#include "tests/fuzz/fuzz_support.h"

using namespace tessalo;

namespace {

struct Load {
  int32_t vertexFormat, faceFormat, weld;
  bool textured;
};
constexpr Load kLoads[] = {
    {0, kFormatShade | kFormatTexCoords, 1, true},  // shaded and mapped per face
    {kFormatShade, kFormatTexCoords, 0, true},      // shaded per vertex, mapped per face
    {kFormatShade, kFormatTexCoords, 1, true},
    {kFormatShade, kFormatShade, 0, false},         // untextured
};

bool DocumentedError(int32_t e) {
  return e == kMeshFileMissing || e == kMeshFileBadTextures || e == kMeshFileNoMemory ||
         e == kMeshFileBadCounts || e == kMeshFileWeldFailed || e == kMeshFileListsFailed ||
         e == kMeshFileNoTextureList || e == kMeshFileTextureFailed;
}

int16_t Signed16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ArmletRuntime runtime(kArmletHeapSize);
  static const std::vector<uint8_t> kA = fuzz::PatternTga(16, 16, 1);
  static const std::vector<uint8_t> kB = fuzz::PatternTga(32, 64, 2);
  static const std::vector<uint8_t> kOdd = fuzz::PatternTga(24, 16, 3);
  static const std::vector<uint8_t> kFlat = fuzz::PatternTga(128, 1, 4);
  static const std::vector<uint8_t> kTall = fuzz::PatternTga(16, 128, 5);
  runtime.Reset();
  RenderContext ctx{};
  fuzz::Check(RenderContextCreate(ctx, -64, -4095, 60) == 1, "RenderContextCreate");
  const int32_t baseline = runtime.InUse();
  const std::vector<uint8_t> archive =
      fuzz::StoredArchive({{"Mesh/Fuzz.msh", std::vector<uint8_t>(data, data + size)},
                           {"Tga/A.tga", kA},
                           {"Tga/B.tga", kB},
                           {"Tga/Odd.tga", kOdd},
                           {"Tga/Flat.tga", kFlat},
                           {"Tga/Tall.tga", kTall}});
  runtime.UseArchive(archive.data(), archive.size());

  static const int32_t kTurns[4][9] = {
      {16384, 0, 0, 0, 16384, 0, 0, 0, 16384},
      {11585, 0, 11585, 0, 16384, 0, -11585, 0, 11585},
      {16384, 0, 0, 0, 0, -16384, 0, 16384, 0},
      {-16384, 0, 0, 0, 16384, 0, 0, 0, -16384},
  };
  Transform camera{};
  const int turn = size > 6 ? data[6] & 3 : 0;
  for (int k = 0; k < 9; ++k) camera.m[k] = kTurns[turn][k];
  camera.tz = -500;
  if (size >= 6) {
    camera.tx = Signed16(data);
    camera.ty = Signed16(data + 2);
    camera.tz = Signed16(data + 4);
  }
  ctx.camera = &camera;
  static const int32_t kScales[4] = {60, 200, 255, 320};  // as the demos load
  const int32_t scale = kScales[size > 7 ? data[7] & 3 : 1];

  for (const Load& load : kLoads) {
    TextureList textures{};
    fuzz::Check(TextureListInit(textures, 4) == 1, "TextureListInit");
    MeshFile file{};
    Mesh mesh{};
    if (LoadMesh(file, "Mesh/Fuzz.msh", mesh, load.vertexFormat, load.faceFormat, scale,
                 &textures, load.weld)) {
      fuzz::Check(file.error == 0 && mesh.vertexCount >= 0 && mesh.faceCount >= 0, "mesh");
      if (SetRenderBuffers(ctx, mesh.vertexCount, 0)) {
        DrawTriangleList(ctx, mesh, load.textured ? &textures : nullptr);
      }
      MeshFree(mesh);
    } else {
      fuzz::Check(DocumentedError(file.error), "undocumented mesh file error");
      fuzz::Check(file.payload == nullptr, "refused file kept its payload");
    }
    TextureListFree(textures);
    SetRenderBuffers(ctx, 0, 0);
    fuzz::Check(runtime.InUse() == baseline && runtime.HeapSound(), "mesh load heap");
  }
  RenderContextFree(ctx);
  fuzz::Check(runtime.InUse() == 0, "render context heap");
  return 0;
}
