// The three frame-buffer layouts a display can offer, and the conversion of
// each back to the upright 240 x 320 picture that the window and the PNG
// shots show. Pixels are 16-bit RGB565. F is the address handed to the
// armlet; the byte address of back-buffer pixel (x, y) is
//   mode 0: F + 480 y + 2 x   (rows of 240 pixels, F is the lowest address)
//   mode 1: F + 640 x - 2 y   (rows of 320 pixels, turned one way)
//   mode 2: F - 640 x + 2 y   (rows of 320 pixels, turned the other way)
// so in modes 1 and 2 F is not the lowest address of the buffer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;
constexpr int kScreenPixels = kScreenWidth * kScreenHeight;
constexpr size_t kFrameBufferBytes = size_t{kScreenPixels} * 2;

// Byte offset of F from the lowest address of the buffer.
constexpr size_t FrameOrigin(int mode) {
  return mode == 1 ? size_t{2 * (kScreenHeight - 1)}
                   : mode == 2 ? size_t{640 * (kScreenWidth - 1)} : 0;
}

// Byte offset of pixel (x, y) from F.
constexpr ptrdiff_t PixelOffset(int mode, int x, int y) {
  return mode == 1 ? 640 * x - 2 * y : mode == 2 ? -640 * x + 2 * y : 480 * y + 2 * x;
}

// Reads the picture at F in `mode` into `upright` (240 x 320, row-major).
void ReadUpright(int mode, const uint8_t* frame, uint16_t* upright);
// The inverse, for tests and for filling a buffer from a picture.
void WriteUpright(int mode, const uint16_t* upright, uint8_t* frame);

}  // namespace platform
