// The present against a minimal loop doing the same work per pixel (read a
// back-buffer word, look it up in the shade table, write 16 bits, write the
// clear word), and the cost of keeping the lookup inside the 8192-entry
// table. Two back-buffer states: the steady state of a frame that drew
// nothing (every word the clear value), and a drawn frame of random shades
// and colours restored before every pass (the restore is in both loops).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bare_present_loop.h"
#include "engine/render/render_context.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

struct Setup {
  ArmletSandbox sandbox;
  RenderContext ctx{};
  uint16_t* frame = nullptr;
  std::vector<uint32_t> drawn;

  Setup() {
    frame = sandbox.FrameBuffer();
    sandbox.Start({}, 1 << 20);
    RenderContextCreate(ctx, -64, -4095, 60);
    std::mt19937 rng(7);
    drawn.resize(kScreenPixels);
    for (uint32_t& w : drawn) w = (rng() & 0xFFFF0000u) | (rng() % 32) << 8 | (rng() & 0xFF);
  }
};

Setup& S() {
  static Setup s;
  return s;
}

using bench::BareLoop;

// The same with the index kept inside the table.
__attribute__((noinline)) void BareLoopMasked(const uint16_t* table, uint32_t* back,
                                              uint16_t* frame, uint32_t clear) {
  for (int32_t i = 0; i < kScreenPixels; ++i) {
    const uint32_t w = back[i];
    frame[i] = table[w & 0x1FFF];
    back[i] = clear;
  }
}

// CopyLinear as it would be without keeping the index inside the table.
using FramePair = uint32_t __attribute__((may_alias));
__attribute__((noinline)) void CopyLinearUnmasked(const uint16_t* table, uint32_t* back,
                                                  uint16_t* frame, uint32_t clear) {
  FramePair* out = reinterpret_cast<FramePair*>(frame);
  FramePair* const end = out + kScreenPixels / 2;
  while (out != end) {
    const uint32_t w0 = back[0], w1 = back[1], w2 = back[2], w3 = back[3];
    back[0] = clear;
    back[1] = clear;
    back[2] = clear;
    back[3] = clear;
    out[0] = uint32_t(table[w0 & 0xFFFF]) | uint32_t(table[w1 & 0xFFFF]) << 16;
    out[1] = uint32_t(table[w2 & 0xFFFF]) | uint32_t(table[w3 & 0xFFFF]) << 16;
    back += 4;
    out += 2;
  }
}

void Restore(bool drawnFrame) {
  if (drawnFrame) std::memcpy(S().ctx.backBuffer, S().drawn.data(), kBackBufferBytes);
}

void BM_PresentMode0(benchmark::State& state) {
  Setup& s = S();
  s.sandbox.Env().displayMode = 0;
  const bool drawnFrame = state.range(0) != 0;
  for (auto _ : state) {
    Restore(drawnFrame);
    PresentBackBuffer(s.ctx, 2);
    benchmark::DoNotOptimize(s.frame[kScreenPixels - 1]);
  }
}

void BM_BareLoop(benchmark::State& state) {
  Setup& s = S();
  const bool drawnFrame = state.range(0) != 0;
  for (auto _ : state) {
    Restore(drawnFrame);
    BareLoop(s.ctx.shadeTable, s.ctx.backBuffer, s.frame, 0x1F02);
    benchmark::DoNotOptimize(s.frame[kScreenPixels - 1]);
  }
}

void BM_BareLoopMasked(benchmark::State& state) {
  Setup& s = S();
  const bool drawnFrame = state.range(0) != 0;
  for (auto _ : state) {
    Restore(drawnFrame);
    BareLoopMasked(s.ctx.shadeTable, s.ctx.backBuffer, s.frame, 0x1F02);
    benchmark::DoNotOptimize(s.frame[kScreenPixels - 1]);
  }
}

void BM_CopyLinearUnmasked(benchmark::State& state) {
  Setup& s = S();
  const bool drawnFrame = state.range(0) != 0;
  for (auto _ : state) {
    Restore(drawnFrame);
    CopyLinearUnmasked(s.ctx.shadeTable, s.ctx.backBuffer, s.frame, 0x1F02);
    benchmark::DoNotOptimize(s.frame[kScreenPixels - 1]);
  }
}

void BM_PresentRotated(benchmark::State& state) {
  Setup& s = S();
  const int32_t mode = int32_t(state.range(0));
  s.sandbox.Env().displayMode = int16_t(mode);
  // F is pixel (0, 0): inside the mapping for either rotated layout.
  s.sandbox.Env().frameBuffer = EnvAddress(s.frame + (mode == 1 ? 319 : 239 * 320));
  for (auto _ : state) {
    PresentBackBuffer(s.ctx, 2);
    benchmark::DoNotOptimize(s.frame[0]);
  }
  s.sandbox.Env().frameBuffer = EnvAddress(s.frame);
}

void BM_Restore(benchmark::State& state) {
  for (auto _ : state) {
    Restore(true);
    benchmark::DoNotOptimize(S().ctx.backBuffer[0]);
  }
}

}  // namespace

BENCHMARK(BM_PresentMode0)->Arg(0)->Arg(1);
BENCHMARK(BM_BareLoop)->Arg(0)->Arg(1);
BENCHMARK(BM_BareLoopMasked)->Arg(0)->Arg(1);
BENCHMARK(BM_CopyLinearUnmasked)->Arg(0)->Arg(1);
BENCHMARK(BM_PresentRotated)->Arg(1)->Arg(2);
BENCHMARK(BM_Restore);
BENCHMARK_MAIN();
