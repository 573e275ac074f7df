// The standard scenes (standard_scenes.h) drawn by our engine: a mesh drawn
// with DrawTriangleList and presented into a frame buffer every frame, as a
// demo does.
//
//   bench_standard SCENE FRAMES [--warmup K] [--png FILE --shot-frame N]
//
// Draws K frames (default 30), then FRAMES timed frames, and prints
// "ms_per_frame=M pixels=P": the median time of a timed frame and the pixels
// the last frame covers. With --png, frame N (0 = the first) is saved.
// Instructions per frame come from two whole-process callgrind runs with
// different FRAMES (bench.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/scenes/standard_scenes.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "platform/machine/low_memory.h"
#include "platform/files/png_file.h"
#include "tools/lib/command_line/arguments.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

using standard_scenes::Scene;

int Usage() {
  std::fprintf(stderr,
               "usage: bench_standard SCENE FRAMES [--warmup K] [--png FILE --shot-frame N]\n"
               "SCENE: knot-textured | knot-perspective | knot-flat | quad-textured\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  Scene scene;
  if (!standard_scenes::SceneFromName(argv[1], scene)) return Usage();
  const int frames = std::max(1, std::atoi(argv[2]));
  int warmup = 30, shotFrame = -1;
  std::string pngPath;
  std::string value;
  Arguments args(argc, argv, 3);
  while (args.More()) {
    if (args.Is("--warmup")) {
      if (!args.Value(value)) return Usage();
      warmup = std::max(0, std::atoi(value.c_str()));
    } else if (args.Is("--png")) {
      if (!args.Value(pngPath)) return Usage();
    } else if (args.Is("--shot-frame")) {
      if (!args.Value(value)) return Usage();
      shotFrame = std::atoi(value.c_str());
    } else {
      return Usage();
    }
  }

  if (pngPath.empty() != (shotFrame < 0)) return Usage();  // a picture needs its frame

  ArmletSandbox sandbox;
  uint16_t* frameBuffer =
      static_cast<uint16_t*>(platform::AllocateLow(size_t(kScreenPixels) * 2, false));
  if (!sandbox.Start({}) || frameBuffer == nullptr) {
    std::fprintf(stderr, "bench_standard: cannot start the armlet\n");
    return 1;
  }
  sandbox.Env().frameBuffer = EnvAddress(frameBuffer);

  const standard_scenes::Geometry g = standard_scenes::SceneGeometry(scene);
  const bool textured = standard_scenes::Textured(scene);
  RenderContext ctx{};
  Mesh mesh{};
  TextureList textures{};
  std::vector<uint8_t> texels = standard_scenes::CheckerTexture();
  // The context's 47 degrees across are the scene's 60 degrees down; the
  // focal length is then set to the scene's exact 277 pixels.
  if (!RenderContextCreate(ctx, standard_scenes::kNear, standard_scenes::kFar, 47) ||
      !SetRenderBuffers(ctx, g.VertexCount(), 0) ||
      !MeshCreate(mesh, textured ? int32_t{kFormatTexCoords} : 0, g.VertexCount(),
                  textured ? 0 : int32_t{kFormatShade}, g.FaceCount()) ||
      !TextureListInit(textures, 1) ||
      !TextureInit(textures.items[0], texels.data(), standard_scenes::kTextureSide,
                   standard_scenes::kTextureSide, "Checker")) {
    std::fprintf(stderr, "bench_standard: scene set-up failed\n");
    return 1;
  }
  textures.count = 1;
  ctx.focalLength = standard_scenes::kFocalLength;
  ctx.faceColour = standard_scenes::kFlatColour;
  if (scene == Scene::kKnotPerspective) {
    ctx.perspectiveTexturing = 1;
    ctx.perspectiveThreshold = -1;  // every textured triangle
  }
  for (int32_t i = 0; i < g.VertexCount(); ++i) {
    MeshSetVertex(mesh, i, g.position[3 * i], g.position[3 * i + 1], g.position[3 * i + 2]);
    if (textured) MeshSetTexCoords(mesh, i, &g.uv[2 * i]);
  }
  for (int32_t i = 0; i < g.FaceCount(); ++i) {
    MeshSetFace(mesh, i, g.faces[3 * i], g.faces[3 * i + 1], g.faces[3 * i + 2]);
    if (!textured) MeshSetShade(mesh, i, g.faceShade[i]);
  }
  if (!MeshBuildTriangleLists(mesh, nullptr, 0)) {
    std::fprintf(stderr, "bench_standard: no triangle lists\n");
    return 1;
  }

  Transform camera{};
  ctx.camera = &camera;
  ClearBackBuffer(ctx, standard_scenes::kClearColour);
  int32_t covered = 0;
  auto frame = [&](int32_t f) {
    camera = standard_scenes::FrameTransform(scene, f);
    DrawTriangleList(ctx, mesh, textured ? &textures : nullptr);
    if (f == warmup + frames - 1) {
      covered = 0;
      for (int32_t i = 0; i < kScreenPixels; ++i) covered += (ctx.backBuffer[i] >> 16) != 0;
    }
    PresentBackBuffer(ctx, standard_scenes::kClearColour);
    if (f == shotFrame && !pngPath.empty()) {
      std::string error;
      if (!platform::WritePng(pngPath, frameBuffer, kScreenWidth, kScreenHeight, error)) {
        std::fprintf(stderr, "bench_standard: %s\n", error.c_str());
        std::exit(1);
      }
    }
  };

  int32_t f = 0;
  for (; f < warmup; ++f) frame(f);
  std::vector<double> ms(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i, ++f) {
    const auto t0 = std::chrono::steady_clock::now();
    frame(f);
    ms[size_t(i)] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  if (shotFrame >= f && !pngPath.empty()) {
    std::fprintf(stderr, "bench_standard: frame %d is not drawn (%d frames)\n", shotFrame,
                 static_cast<int>(f));
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("ms_per_frame=%.5f pixels=%d\n", ms[ms.size() / 2], static_cast<int>(covered));
  return 0;
}
