// The picture files of the tools, the benchmarks and the tests: the
// uncompressed 24-bit TGA the engine loads, and the palette colour the engine
// shows a colour index as. PNG pictures are written and read through
// platform/files/png_file.h. Host code: the full standard library.
#pragma once
#include <cstdint>
#include <vector>

// The uncompressed 24-bit TGA the engine loads: an 18-byte header (type 2,
// 24 bits, bottom-left origin), then blue, green, red per pixel with the
// bottom row first. rgb holds 3 bytes per pixel with row 0 at the top.
std::vector<uint8_t> EncodeTga24(int width, int height, const std::vector<uint8_t>& rgb);

// Reads such a TGA back (rows returned top first, either origin accepted);
// false when it is not one.
bool DecodeTga24(const std::vector<uint8_t>& bytes, int& width, int& height,
                 std::vector<uint8_t>& rgb);

// The engine's palette colour of a colour index (PaletteColour), as 8-bit
// red, green and blue.
struct PaletteRgb {
  uint8_t r, g, b;
};
PaletteRgb PaletteRgbOf(uint8_t index);

// A TGA of colour indices, each pixel stored as its palette colour, so that
// the engine maps it back to the same index when it loads the file.
std::vector<uint8_t> EncodePaletteTga(int width, int height, const std::vector<uint8_t>& indices);
