// DrawTriangleList per frame on a lit, textured torus of 1024 vertices and
// 2048 faces (vertex shades and texture coordinates, like the knot demo):
// in view and drawn, and off to the side where every face is rejected after
// the vertex pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

constexpr int kRing = 32;  // segments around the tube and around the ring

struct Scene {
  ArmletSandbox sandbox;
  RenderContext ctx{};
  Transform camera{};
  TextureList textures{};
  std::vector<uint8_t> texels;
  Mesh mesh{};
  bool ok = false;

  Scene() : texels(64 * 64) {
    if (!sandbox.Start({})) return;
    if (!RenderContextCreate(ctx, -64, -4095, 60)) return;
    if (!SetRenderBuffers(ctx, 1100, 0)) return;
    if (!TextureListInit(textures, 1)) return;
    for (int i = 0; i < 64 * 64; ++i) texels[i] = uint8_t(((i >> 3) ^ (i >> 9)) & 1 ? 0xE4 : 0x5B);
    Texture& t = textures.items[textures.count++];
    if (!TextureInit(t, texels.data(), 64, 64, "Tga/Bench.tga")) return;

    const int vertices = kRing * kRing, faces = 2 * kRing * kRing;
    if (!MeshCreate(mesh, kFormatShade | kFormatTexCoords, vertices, 0, faces)) return;
    for (int i = 0; i < kRing; ++i) {
      const double a = 2 * M_PI * i / kRing;
      for (int j = 0; j < kRing; ++j) {
        const double b = 2 * M_PI * j / kRing;
        const double r = 300 + 120 * std::cos(b);
        const int v = i * kRing + j;
        MeshSetVertex(mesh, v, int(r * std::cos(a)), int(120 * std::sin(b)), int(r * std::sin(a)));
        // Light from above and in front.
        const double light = 0.5 + 0.5 * (0.6 * std::sin(b) + 0.8 * std::cos(b) * std::sin(a));
        MeshSetShade(mesh, v, int(40 + 215 * light));
        const int16_t uv[2] = {int16_t(i * 64), int16_t(j * 32)};
        MeshSetTexCoords(mesh, v, uv);
      }
    }
    int f = 0;
    for (int i = 0; i < kRing; ++i) {
      for (int j = 0; j < kRing; ++j) {
        const int a = i * kRing + j, b = ((i + 1) % kRing) * kRing + j;
        const int c = ((i + 1) % kRing) * kRing + (j + 1) % kRing, d = i * kRing + (j + 1) % kRing;
        MeshSetFace(mesh, f++, a, d, c);
        MeshSetFace(mesh, f++, a, c, b);
      }
    }
    if (!MeshBuildTriangleLists(mesh, nullptr, 0)) return;
    ctx.camera = &camera;
    ok = true;
  }

  // A view from above and in front, at distance z, shifted right by x.
  void Look(int32_t x, int32_t z, Angle spin) {
    TransformIdentity(camera);
    camera.tx = x;
    camera.tz = z;
    TransformRotateX(camera, 900);
    TransformRotateY(camera, spin);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Run(benchmark::State& state, int32_t x, bool clear) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("scene set-up failed");
    return;
  }
  Angle spin = 0;
  for (auto _ : state) {
    s.Look(x, -1100, spin);
    spin += 37;
    if (clear) ClearBackBuffer(s.ctx, 0);
    benchmark::DoNotOptimize(DrawTriangleList(s.ctx, s.mesh, &s.textures));
    benchmark::ClobberMemory();
  }
  state.counters["vertices/s"] =
      benchmark::Counter(double(s.mesh.vertexCount), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["faces/s"] =
      benchmark::Counter(double(s.mesh.faceCount), benchmark::Counter::kIsIterationInvariantRate);
}

// Includes the frame's clear (see BM_ClearBackBuffer).
void BM_DrawTriangleListLitTextured(benchmark::State& state) { Run(state, 0, true); }
// Nothing reaches the back buffer, so it is not cleared.
void BM_DrawTriangleListAllRejected(benchmark::State& state) { Run(state, 3000, false); }

// The frame's clear alone, to subtract from the figures above.
void BM_ClearBackBuffer(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("scene set-up failed");
    return;
  }
  for (auto _ : state) {
    ClearBackBuffer(s.ctx, 0);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_DrawTriangleListLitTextured);
BENCHMARK(BM_DrawTriangleListAllRejected);
BENCHMARK(BM_ClearBackBuffer);

}  // namespace

BENCHMARK_MAIN();
