// A render context built by hand for the rasterizer tests: zeroed, with its
// own back buffer and reciprocal table, and a small system heap for the sort
// buffer.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/math/fixed_math.h"
#include "engine/raster/raster.h"
#include "engine/raster/raster_internal.h"
#include "engine/render/render_context.h"
#include "engine/render/render_internal.h"
#include "engine/render/texture.h"
#include "runtime/heap.h"

inline tessalo::ScreenVertex Vertex(int32_t x, int32_t y, int32_t depth = 100, int32_t shade = 255,
                           int32_t u = 0, int32_t v = 0) {
  return tessalo::ScreenVertex{x, y, depth, 0, shade, u, v};
}

struct Tri {
  tessalo::ScreenVertex a, b, c;
};

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&ctx_, 0, sizeof ctx_);
    tessalo::ReciprocalTableFill(reciprocal_.data());
    tessalo::ReciprocalTable = reciprocal_.data();
    ctx_.backBuffer = back_.data();
    tessalo::RasterizerOf(ctx_).backBuffer = back_.data();
    ctx_.lineColour = 255;
    ctx_.lineShade = 255;
    ctx_.spriteShade = 255;
    ctx_.near = -64;
    ctx_.far = -4095;
    ASSERT_TRUE(tessalo::HeapInit(tessalo::SystemHeap(), heapMemory_.data(), static_cast<int32_t>(heapMemory_.size()),
                         nullptr));
  }

  tessalo::Rasterizer& R() { return tessalo::RasterizerOf(ctx_); }
  uint32_t& At(int32_t x, int32_t y) { return back_[y * 240 + x]; }
  void Clear(uint32_t word = 0) { std::fill(back_.begin(), back_.end(), word); }
  int32_t CountWritten(uint32_t background = 0) const {
    int32_t n = 0;
    for (uint32_t w : back_) n += w != background;
    return n;
  }

  void Draw(const tessalo::ScreenVertex& a, const tessalo::ScreenVertex& b, const tessalo::ScreenVertex& c,
            tessalo::Surface surface = 7, int32_t alpha = 0) {
    tessalo::RasterizeTriangle(R(), &a, &b, &c, surface, alpha);
  }

  // Marks the pixels one triangle writes, on a cleared buffer.
  std::vector<uint8_t> Coverage(const tessalo::ScreenVertex& a, const tessalo::ScreenVertex& b,
                                const tessalo::ScreenVertex& c) {
    Clear();
    Draw(a, b, c);
    std::vector<uint8_t> covered(back_.size());
    for (size_t i = 0; i < back_.size(); ++i) covered[i] = back_[i] != 0;
    return covered;
  }

  tessalo::RenderContext ctx_;
  std::vector<uint32_t> back_ = std::vector<uint32_t>(240 * 320, 0);
  std::vector<uint32_t> reciprocal_ = std::vector<uint32_t>(8192, 0);
  std::vector<uint8_t> heapMemory_ = std::vector<uint8_t>(1 << 20, 0);
};

// A texture over caller-owned texels.
inline tessalo::Texture MakeTexture(std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                           uint8_t drawMode = 0) {
  tessalo::Texture t{};
  t.width = width;
  t.height = height;
  t.pixels = pixels.data();
  t.uMask = static_cast<uint32_t>(width - 1) << 16;
  t.vMask = static_cast<uint32_t>(width * (height - 1)) << 16;
  t.drawMode = drawMode;
  t.averageColour = 91;
  return t;
}
