// Fill-rate scene and the machine's floors, one program: a full-screen quad
// (two triangles through DrawTriangle) in flat colour, affine or perspective
// texturing, then the present; the present alone; and the two floors, a
// memcpy of one 16-bit frame and a bare present loop. And a perspective
// wall: the screen cleared, then a full-screen quad whose depth varies along
// its rows (64 at the left, 1024 at the right), so that every long span
// looks up its depth's reciprocal pixel by pixel; DrawWall draws it alone,
// for callgrind to count.
//
//   bench_fill MODE FRAMES [--pak FILE] [--png FILE] [--sse2]
//   MODE: memcpy | bareloop | present | flat | affine | perspective | wall
//   --sse2: long perspective spans take the SSE2 groups even where the
//           processor has AVX2
//
// Prints "ms_per_frame=M pixels=P": the median of FRAMES timed frames after
// a warm-up, and the pixels the quad covers. Instruction counts come from
// running it under callgrind with two frame counts (bench.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bare_present_loop.h"
#include "bench/scenes/bench_armlet.h"
#include "demo/demos.h"
#include "engine/render/render_context.h"
#include "engine/render/render_internal.h"
#include "engine/render/texture.h"
#include "platform/files/png_file.h"
#include "tools/lib/command_line/arguments.h"

using namespace tessalo;

namespace {

using bench::BareLoop;

__attribute__((noinline)) void CopyFrame(void* dst, const void* src) {
  std::memcpy(dst, src, kScreenPixels * 2);
}

ScreenVertex Corner(int32_t x, int32_t y, int32_t u, int32_t v, int32_t depth = 100) {
  ScreenVertex s{};
  s.x = x;
  s.y = y;
  s.depth = depth;
  s.clipCode = 0;
  s.shade = 255;
  s.u = u;
  s.v = v;
  return s;
}

int32_t CoveredPixels(const RenderContext& ctx) {
  int32_t n = 0;
  for (int32_t i = 0; i < kScreenPixels; ++i) n += (ctx.backBuffer[i] >> 16) != 0;
  return n;
}

// The wall's two triangles, out of line so that callgrind can count them alone.
__attribute__((noinline)) void DrawWall(RenderContext& ctx, const Texture& texture) {
  const ScreenVertex a = Corner(0, 0, 0, 0, 64), b = Corner(240, 0, 512, 0, 1024);
  const ScreenVertex c = Corner(240, 320, 512, 256, 1024), d = Corner(0, 320, 0, 256, 64);
  DrawTriangle(ctx, a, c, b, &texture);
  DrawTriangle(ctx, a, d, c, &texture);
}

}  // namespace

int main(int argc, char** argv) {
  const auto usage = [] {
    std::fprintf(stderr, "usage: bench_fill MODE FRAMES [--pak FILE] [--png FILE] [--sse2]\n");
    return 2;
  };
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  const int frames = std::max(1, std::atoi(argv[2]));
  std::string pakPath = "device/Program Files/Tessalo/Data.pak", pngPath;
  bool sse2 = false;
  Arguments args(argc, argv, 3);
  while (args.More()) {
    if (args.Is("--sse2")) {
      sse2 = true;
    } else if (args.Is("--pak")) {
      if (!args.Value(pakPath)) return usage();
    } else if (args.Is("--png")) {
      if (!args.Value(pngPath)) return usage();
    } else {
      std::fprintf(stderr, "bench_fill: unknown option %s\n", args.Take().c_str());
      return usage();
    }
  }
  const bool wall = mode == "wall";
  const bool quad = mode == "flat" || mode == "affine" || mode == "perspective" || wall;
  if (!quad && mode != "memcpy" && mode != "bareloop" && mode != "present") {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }

  bench::ArmletHost host;
  if (!host.Start(pakPath)) return 1;
  RenderContext ctx{};
  Texture wood{};
  if (!RenderContextCreate(ctx, -64, -4095, 60) || !LoadDemoTexture(wood, "Wood.tga", 0)) {
    std::fprintf(stderr, "cannot create the context or load Wood.tga\n");
    return 1;
  }
  ctx.perspectiveTexturing = mode == "perspective" || wall;
  // A negative threshold sends every textured triangle to the perspective walker.
  ctx.perspectiveThreshold = ctx.perspectiveTexturing ? -1 : 0x7FFFFFFF;
  if (sse2) RasterizerOf(ctx).avx2 = 0;
  ClearBackBuffer(ctx, 2);
  std::vector<uint16_t> source(kScreenPixels, 0x1234);

  const ScreenVertex a = Corner(0, 0, 0, 0), b = Corner(240, 0, 256, 0);
  const ScreenVertex c = Corner(240, 320, 256, 256), d = Corner(0, 320, 0, 256);
  int32_t covered = 0;
  auto frame = [&](bool count) {
    if (mode == "memcpy") {
      CopyFrame(host.frame, source.data());
      return;
    }
    if (mode == "bareloop") {
      BareLoop(ctx.shadeTable, ctx.backBuffer, host.frame, 0x1F02);
      return;
    }
    if (wall) {
      ClearBackBuffer(ctx, 2);
      DrawWall(ctx, wood);
    } else if (mode == "flat") {
      DrawTriangle(ctx, a, c, b, 0xE4, 0);
      DrawTriangle(ctx, a, d, c, 0xE4, 0);
    } else if (quad) {
      DrawTriangle(ctx, a, c, b, &wood);
      DrawTriangle(ctx, a, d, c, &wood);
    }
    if (count) covered = CoveredPixels(ctx);
    PresentBackBuffer(ctx, 2);
  };

  frame(true);
  if (!pngPath.empty()) {
    std::string error;
    if (!platform::WritePng(pngPath, host.frame, kScreenWidth, kScreenHeight, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  const int warmup = std::min(frames, 30);
  for (int i = 0; i < warmup; ++i) frame(false);
  std::vector<double> ms(frames);
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    frame(false);
    ms[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  std::sort(ms.begin(), ms.end());
  std::printf("ms_per_frame=%.5f pixels=%d\n", ms[ms.size() / 2], quad ? covered : kScreenPixels);
  return 0;
}
