// Uncompressed 24-bit TGA images from the archive, turned into one colour
// index per pixel (RRGGGBBB), and the in-place row flip.
#include "resources/tga.h"

#include "resources/pak.h"
#include "runtime/heap.h"

namespace tessalo {

namespace {

constexpr uint32_t kHeaderBytes = 18;
constexpr uint8_t kTrueColour = 2;
constexpr uint8_t kDepth = 24;

uint8_t ColourIndex(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint8_t>((red & 0xC0) | ((green >> 5) << 3) | (blue >> 5));
}

}  // namespace

int LoadTga(const char* name, int32_t* width, int32_t* height, uint8_t** pixels,
            uint8_t* averageIndex) {
  if (name == nullptr) return 0;
  PakFile* file = PakOpen(name, "rb");
  if (file == nullptr) return 0;

  uint8_t header[kHeaderBytes];
  if (PakRead(header, kHeaderBytes, 1, file) != 1 || header[2] != kTrueColour ||
      header[16] != kDepth) {
    PakClose(file);
    return 0;
  }
  const uint32_t w = uint32_t(header[12]) | uint32_t(header[13]) << 8;
  const uint32_t h = uint32_t(header[14]) | uint32_t(header[15]) << 8;
  // Width x height x 3 bytes of raw pixels must be one heap request.
  const uint64_t count = uint64_t(w) * h;
  if (count == 0 || count * 3 > 0x7FFFFFFF) {
    PakClose(file);
    return 0;
  }
  const int32_t n = static_cast<int32_t>(count);
  uint8_t* result = static_cast<uint8_t*>(Malloc(n));
  uint8_t* raw = static_cast<uint8_t*>(Malloc(n * 3));
  const bool read = result != nullptr && raw != nullptr && PakRead(raw, n * 3, 1, file) == 1;
  PakClose(file);
  if (!read) {
    if (result) Free(result);
    if (raw) Free(raw);
    return 0;
  }

  uint64_t sumBlue = 0, sumGreen = 0, sumRed = 0;
  const uint8_t* p = raw;
  for (int32_t i = 0; i < n; ++i, p += 3) {
    sumBlue += p[0];
    sumGreen += p[1];
    sumRed += p[2];
    result[i] = ColourIndex(p[2], p[1], p[0]);
  }
  Free(raw);
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  *pixels = result;
  if (averageIndex != nullptr) {
    *averageIndex = ColourIndex(static_cast<uint32_t>(sumRed / count),
                                static_cast<uint32_t>(sumGreen / count),
                                static_cast<uint32_t>(sumBlue / count));
  }
  return 1;
}

void FlipRows(uint8_t* data, int32_t rowBytes, int32_t rowCount) {
  if (data == nullptr || rowBytes <= 0 || rowCount <= 1) return;
  for (int32_t i = 0; i < rowCount / 2; ++i) {
    uint8_t* a = data + int64_t(i) * rowBytes;
    uint8_t* b = data + int64_t(rowCount - 1 - i) * rowBytes;
    for (int32_t k = 0; k < rowBytes; ++k) {
      const uint8_t t = a[k];
      a[k] = b[k];
      b[k] = t;
    }
  }
}

}  // namespace tessalo
