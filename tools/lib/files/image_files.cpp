// TGA files and the palette colour (image_files.h). Host tool code: the
// standard library and the engine's PaletteColour.
#include "tools/lib/files/image_files.h"

#include <cstddef>

#include "engine/render/render_context.h"

using namespace tessalo;

std::vector<uint8_t> EncodeTga24(int width, int height, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out(18 + size_t(width) * height * 3, 0);
  out[2] = 2;  // uncompressed true-colour
  out[12] = uint8_t(width);
  out[13] = uint8_t(width >> 8);
  out[14] = uint8_t(height);
  out[15] = uint8_t(height >> 8);
  out[16] = 24;
  uint8_t* p = out.data() + 18;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* s = &rgb[(size_t(y) * width + x) * 3];
      *p++ = s[2];
      *p++ = s[1];
      *p++ = s[0];
    }
  }
  return out;
}

bool DecodeTga24(const std::vector<uint8_t>& bytes, int& width, int& height,
                 std::vector<uint8_t>& rgb) {
  if (bytes.size() < 18 || bytes[2] != 2 || bytes[16] != 24 || bytes[0] != 0) return false;
  width = bytes[12] | bytes[13] << 8;
  height = bytes[14] | bytes[15] << 8;
  const size_t count = size_t(width) * height;
  if (count == 0 || bytes.size() < 18 + count * 3) return false;
  const bool topFirst = (bytes[17] & 0x20) != 0;
  rgb.resize(count * 3);
  const uint8_t* p = bytes.data() + 18;
  for (int r = 0; r < height; ++r) {
    const int y = topFirst ? r : height - 1 - r;
    for (int x = 0; x < width; ++x, p += 3) {
      uint8_t* d = &rgb[(size_t(y) * width + x) * 3];
      d[0] = p[2];
      d[1] = p[1];
      d[2] = p[0];
    }
  }
  return true;
}

PaletteRgb PaletteRgbOf(uint8_t index) {
  int32_t r = 0, g = 0, b = 0;
  PaletteColour(index, r, g, b);
  return {uint8_t(r), uint8_t(g), uint8_t(b)};
}

std::vector<uint8_t> EncodePaletteTga(int width, int height, const std::vector<uint8_t>& indices) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    const PaletteRgb c = PaletteRgbOf(indices[i]);
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
  return EncodeTga24(width, height, rgb);
}
