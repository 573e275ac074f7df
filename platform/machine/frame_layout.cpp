// The frame-buffer layouts and their conversion to the upright picture
// (frame_layout.h). Platform layer: pure pixel arithmetic, no system calls.
#include "platform/machine/frame_layout.h"

#include <cstring>

namespace platform {

namespace {

// Pixels of the turned modes are read in square blocks: one block's source
// columns are short runs of adjacent bytes and its destination rows stay in
// the cache while it is written.
constexpr int kBlock = 16;
static_assert(kScreenWidth % kBlock == 0 && kScreenHeight % kBlock == 0);

// upright[y][x] = the pixel at frame + x * xStride + y * yStride (bytes).
void ReadTurned(const uint8_t* frame, ptrdiff_t xStride, ptrdiff_t yStride, uint16_t* upright) {
  for (int by = 0; by < kScreenHeight; by += kBlock) {
    for (int bx = 0; bx < kScreenWidth; bx += kBlock) {
      for (int x = bx; x < bx + kBlock; ++x) {
        const uint8_t* from = frame + x * xStride + by * yStride;
        uint16_t* to = upright + by * kScreenWidth + x;
        for (int k = 0; k < kBlock; ++k, from += yStride, to += kScreenWidth)
          std::memcpy(to, from, 2);
      }
    }
  }
}

}  // namespace

void ReadUpright(int mode, const uint8_t* frame, uint16_t* upright) {
  if (mode != 1 && mode != 2) {
    std::memcpy(upright, frame, kFrameBufferBytes);  // rows of 240 pixels already
    return;
  }
  ReadTurned(frame, PixelOffset(mode, 1, 0), PixelOffset(mode, 0, 1), upright);
}

void WriteUpright(int mode, const uint16_t* upright, uint8_t* frame) {
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      std::memcpy(frame + PixelOffset(mode, x, y), &upright[y * kScreenWidth + x], 2);
}

}  // namespace platform
