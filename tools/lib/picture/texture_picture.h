// Turning a picture into a texture the engine can load: a 24-bit TGA with
// power-of-two sides, resampled with a tent filter, and optionally dithered
// toward the engine's fixed 256-colour palette (2 bits of red, 3 of green,
// 3 of blue) so that gradients survive the engine's colour mapping.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/picture/image_io.h"

struct PictureOptions {
  int width = 0;    // 0: the power of two nearest the picture's width, 16..128
  int height = 0;   // 0: likewise for the height
  bool dither = true;
  bool hasKey = false;
  uint8_t key[3] = {0, 0, 0};  // the transparent colour (also: alpha below half)
};

struct TexturePicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes per texel, row 0 at the top
  int keyIndex = -1;         // colour index of the key, -1 without one
  int keyedTexels = 0;
};

// The heap LoadTga takes for a texture: the file's texels read whole (3
// bytes each) beside the colour indices it keeps (1 byte each), two blocks.
constexpr int32_t TgaLoadHeapBytes(int width, int height) {
  return int32_t(4 * int64_t(width) * height + 16);
}
// The heap left beside a render context (618,496 bytes, less its 356,352
// bytes and the block headers).
constexpr int32_t kTextureHeapLimit = 618496 - 16 - (356352 + 8);

// Colour index the engine gives a 24-bit colour (top bits of each channel).
constexpr int ColourIndex(int r, int g, int b) { return (r & 0xC0) | (g >> 5) << 3 | (b >> 5); }

int NearestTextureSide(int side);  // the power of two 16..128 nearest in ratio
bool ParseTextureSize(const std::string& text, int& width, int& height, std::string& error);
bool ParseKeyColour(const std::string& text, uint8_t key[3], std::string& error);

// Checks the size the options ask for against what the engine can load.
bool CheckTextureSize(int width, int height, std::string& error);

bool ConvertPicture(const RgbaImage& in, const PictureOptions& options, TexturePicture& out,
                    std::string& error);

// The picture as the engine shows it: LoadTga's indices through the shade
// table at full light; keyed texels drawn as a grey checker.
bool PreviewTexture(const TexturePicture& picture, std::vector<uint8_t>& rgb,
                    std::vector<uint8_t>& indices, std::string& error);
