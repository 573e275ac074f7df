// Rasterizer throughput: span fill rates per filler and mode (Mpixels/s,
// every pixel passing the depth test), whole textured triangles, and the
// rate of small (about 20-pixel) triangles.
//
// Instructions per pixel: a fixed workload of 20 screens (1,536,000 pixels)
// runs instead of the benchmarks when the first argument is --fixed:
//   valgrind --tool=callgrind --toggle-collect='Fill*Span*'
//       bench_raster --fixed span FILLER MODE SHADESTEP [DEPTHSTEP]
//   (FILLER 0 colour, 1 affine, 2 perspective; MODE 0 opaque, 1 keyed,
//   2 blended; SHADESTEP 0 for flat spans)
//   valgrind --tool=callgrind --toggle-collect='RasterizeTriangle*'
//       bench_raster --fixed screen KIND FLAT
//   (two screen-sized triangles: KIND 0 colour, 1 affine, 2 perspective)
// and the collected instruction count divided by 1,536,000 is the figure.
// DEPTHSTEP (default -64) is the depth accumulator's step per pixel:
// -64 keeps every span at one 13-bit inverse depth, -65536 moves it by one
// per pixel (a tilted surface, the perspective filler's varying case).
//   valgrind --tool=callgrind --toggle-collect='Fill*Span*'
//       bench_raster --fixed lengths FILLER MODE LENGTH
//   (20 screens of spans of exactly LENGTH pixels, side by side on every
//   row: the program prints the number of spans and of pixels, so that
//   the fixed cost of a span follows from two lengths that take the same
//   loop, or from one length and the per-pixel figure of full rows)
//   valgrind --tool=callgrind --toggle-collect='RasterizeTriangle*'
//       bench_raster --fixed small TEXTURED 0
//   (the small triangles of BM_SmallTriangles, 20 passes of 690: divide by
//   13,800 for instructions per triangle)
#include "engine/raster/raster.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/math/fixed_math.h"
#include "engine/raster/raster_internal.h"
#include "engine/render/render_context.h"
#include "engine/render/render_internal.h"
#include "engine/render/texture.h"

using namespace tessalo;

namespace {

struct Scene {
  RenderContext ctx;
  std::vector<uint32_t> back = std::vector<uint32_t>(240 * 320, 0);
  std::vector<uint32_t> reciprocal = std::vector<uint32_t>(8192, 0);
  std::vector<uint8_t> texels = std::vector<uint8_t>(64 * 64);
  Texture texture{};

  explicit Scene(uint8_t drawMode) {
    std::memset(&ctx, 0, sizeof ctx);
    ReciprocalTableFill(reciprocal.data());
    ReciprocalTable = reciprocal.data();
    ctx.backBuffer = back.data();
    RasterizerOf(ctx).backBuffer = back.data();
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>((i * 37) >> 3);
    texture.width = 64;
    texture.height = 64;
    texture.pixels = texels.data();
    texture.uMask = 63u << 16;
    texture.vMask = (64u * 63) << 16;
    texture.drawMode = drawMode;
    texture.averageColour = 91;
  }
};

enum Filler { kColour, kAffine, kPerspective };

// Full-width spans over the whole screen; the depth accumulator grows each
// frame so that every pixel passes the depth test.
void BM_Span(benchmark::State& state) {
  const Filler filler = static_cast<Filler>(state.range(0));
  const int mode = static_cast<int>(state.range(1));  // 0 opaque, 1 keyed, 2 blended
  Scene s(static_cast<uint8_t>(mode));
  Rasterizer& r = RasterizerOf(s.ctx);
  r.texPixels = s.texture.pixels;
  r.texMode = mode;
  r.texUMask = filler == kPerspective ? s.texture.uMask : s.texture.uMask >> 4;
  r.texVMask = filler == kPerspective ? s.texture.vMask : s.texture.vMask >> 4;
  r.stepDepth = -64;
  r.stepShade = 3 << 4;
  r.stepU = filler == kPerspective ? 1500 : 1 << 11;
  r.stepV = filler == kPerspective ? 300 : 1 << 9;
  uint32_t frame = 0;
  int64_t pixels = 0;
  for (auto _ : state) {
    if ((++frame & 0x3FF) == 0) std::fill(s.back.begin(), s.back.end(), 0);
    for (int32_t y = 0; y < 320; ++y) {
      r.spanY = y;
      r.spanXStart = 0;
      r.spanXEnd = 240;
      r.spanDepth = 0x08000000u + ((frame & 0x3FF) << 16) + 0x8000;
      r.spanShade = 100 << 12;
      r.spanU = y << 10;
      r.spanV = y << 14;
      if (filler == kColour) {
        FillColourSpan(r, 0x5A, mode == 2);
      } else if (filler == kAffine) {
        FillAffineSpan(r);
      } else {
        FillPerspectiveSpan(r);
      }
    }
    pixels += 240 * 320;
    benchmark::ClobberMemory();
  }
  state.counters["Mpixels/s"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Span)
    ->ArgNames({"filler", "mode"})
    ->Args({kColour, 0})
    ->Args({kColour, 2})
    ->Args({kAffine, 0})
    ->Args({kAffine, 1})
    ->Args({kAffine, 2})
    ->Args({kPerspective, 0})
    ->Args({kPerspective, 1})
    ->Args({kPerspective, 2});

// Two triangles covering the screen, drawn nearer every frame.
void BM_ScreenTriangles(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));  // 0 colour, 1 affine, 2 perspective
  Scene s(0);
  s.ctx.perspectiveTexturing = kind == 2;
  s.ctx.perspectiveThreshold = 0;
  Surface surface = kind == 0 ? Surface{0x5A} : TextureSurface(&s.texture);
  int32_t depth = 4000;
  int64_t pixels = 0;
  for (auto _ : state) {
    if (--depth < 100) {
      depth = 4000;
      std::fill(s.back.begin(), s.back.end(), 0);
    }
    int32_t far = kind == 2 ? depth + 40 : depth;
    ScreenVertex a{0, 0, depth, 0, 255, 0, 0}, b{0, 320, far, 0, 60, 0, 1024},
        c{240, 0, depth, 0, 200, 1024, 0}, d{240, 320, far, 0, 120, 1024, 1024};
    RasterizeTriangle(RasterizerOf(s.ctx), &a, &b, &c, surface, 0);
    RasterizeTriangle(RasterizerOf(s.ctx), &c, &b, &d, surface, 0);
    pixels += 240 * 320;
    benchmark::ClobberMemory();
  }
  state.counters["Mpixels/s"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScreenTriangles)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2);

// Small triangles of about 20 pixels (legs of 6 and 7), spread over the
// screen, nearer every pass.
void BM_SmallTriangles(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  Scene s(0);
  Surface surface = kind == 0 ? Surface{0x5A} : TextureSurface(&s.texture);
  int32_t depth = 4000;
  int64_t triangles = 0;
  for (auto _ : state) {
    if (--depth < 100) {
      depth = 4000;
      std::fill(s.back.begin(), s.back.end(), 0);
    }
    for (int32_t y = 0; y < 300; y += 10) {
      for (int32_t x = 0; x < 230; x += 10) {
        ScreenVertex a{x, y, depth, 0, 200, 0, 0}, b{x, y + 7, depth, 0, 100, 0, 200},
            c{x + 6, y, depth, 0, 150, 200, 0};
        RasterizeTriangle(RasterizerOf(s.ctx), &a, &b, &c, surface, 0);
      }
    }
    triangles += 30 * 23;
    benchmark::ClobberMemory();
  }
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallTriangles)->ArgName("textured")->Arg(0)->Arg(1);

int FixedWorkload(int argc, char** argv) {
  if (argc < 5) return 2;
  if (std::strcmp(argv[2], "small") == 0) {
    Scene s(0);
    Surface surface = std::atoi(argv[3]) ? TextureSurface(&s.texture) : Surface{0x5A};
    for (int32_t depth = 4000; depth > 3980; --depth) {
      for (int32_t y = 0; y < 300; y += 10) {
        for (int32_t x = 0; x < 230; x += 10) {
          ScreenVertex a{x, y, depth, 0, 200, 0, 0}, b{x, y + 7, depth, 0, 100, 0, 200},
              c{x + 6, y, depth, 0, 150, 200, 0};
          RasterizeTriangle(RasterizerOf(s.ctx), &a, &b, &c, surface, 0);
        }
      }
    }
    std::printf("%d triangles\n", 20 * 30 * 23);
    return 0;
  }
  const bool lengths = std::strcmp(argv[2], "lengths") == 0;
  const bool spans = lengths || std::strcmp(argv[2], "span") == 0;
  const int a = std::atoi(argv[3]), b = std::atoi(argv[4]);
  const int c = argc > 5 && !lengths ? std::atoi(argv[5]) : 48;
  const int32_t length = lengths && argc > 5 ? std::max(1, std::min(240, std::atoi(argv[5]))) : 240;
  const int32_t depthStep = argc > 6 && !lengths ? std::atoi(argv[6]) : -64;
  Scene s(static_cast<uint8_t>(spans ? b : 0));
  Rasterizer& r = RasterizerOf(s.ctx);
  if (spans) {
    r.texPixels = s.texture.pixels;
    r.texMode = b;
    r.texUMask = a == kPerspective ? s.texture.uMask : s.texture.uMask >> 4;
    r.texVMask = a == kPerspective ? s.texture.vMask : s.texture.vMask >> 4;
    r.stepDepth = depthStep;
    r.stepShade = c;
    r.stepU = a == kPerspective ? 1500 : 1 << 11;
    r.stepV = a == kPerspective ? 300 : 1 << 9;
  }
  s.ctx.perspectiveTexturing = a == 2;
  for (int frame = 1; frame <= 20; ++frame) {
    if (spans) {
      for (int32_t y = 0; y < 320; ++y) {
        for (int32_t x = 0; x + length <= 240; x += length) {
          r.spanY = y;
          r.spanXStart = x;
          r.spanXEnd = x + length;
          r.spanDepth = 0x08000000u + (static_cast<uint32_t>(frame) << 16) + 0x8000;
          r.spanShade = 100 << 12;
          r.spanU = y << 10;
          r.spanV = y << 14;
          if (a == kColour) {
            FillColourSpan(r, 0x5A, b == 2);
          } else if (a == kAffine) {
            FillAffineSpan(r);
          } else {
            FillPerspectiveSpan(r);
          }
        }
      }
    } else {
      int32_t depth = 4000 - frame, far = a == 2 ? depth + 40 : depth;
      int32_t s1 = b ? 255 : 60, s2 = b ? 255 : 200, s3 = b ? 255 : 120;
      Surface surface = a == 0 ? Surface{0x5A} : TextureSurface(&s.texture);
      ScreenVertex v0{0, 0, depth, 0, 255, 0, 0}, v1{0, 320, far, 0, s1, 0, 1024},
          v2{240, 0, depth, 0, s2, 1024, 0}, v3{240, 320, far, 0, s3, 1024, 1024};
      RasterizeTriangle(r, &v0, &v1, &v2, surface, 0);
      RasterizeTriangle(r, &v2, &v1, &v3, surface, 0);
    }
  }
  if (lengths) {
    const int32_t count = 20 * 320 * (240 / length);
    std::printf("%d spans %d pixels\n", count, count * length);
    return 0;
  }
  std::printf("%d pixels\n", 20 * 240 * 320);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--fixed") == 0) return FixedWorkload(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
