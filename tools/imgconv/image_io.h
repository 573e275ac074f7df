// Reading PNG and JPEG pictures and writing PNG and 24-bit TGA files on the
// host, for the content tools and their tests. Every reader checks the
// picture's signature and size first and reports a readable error instead of
// failing inside the library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An RGBA picture, 4 bytes per pixel, row 0 at the top.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// Pictures larger than this on either side are refused before decoding.
constexpr int kMaxPictureSide = 4096;

// Reads a PNG or a JPEG file (told apart by their signatures). On failure
// returns false and leaves a message in error.
bool ReadPicture(const std::string& path, RgbaImage& image, std::string& error);
bool ReadPicture(const std::vector<uint8_t>& bytes, RgbaImage& image, std::string& error);

// Writes an RGB picture (3 bytes per pixel, row 0 at the top) as PNG.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
bool WriteRgbaPng(const std::string& path, const RgbaImage& image);

// The uncompressed 24-bit TGA the engine loads: an 18-byte header (type 2,
// 24 bits, bottom-left origin), then blue, green, red per pixel with the
// bottom row first. rgb holds 3 bytes per pixel with row 0 at the top.
std::vector<uint8_t> EncodeTga24(int width, int height, const std::vector<uint8_t>& rgb);

// Reads such a TGA back (rows returned top first); false when it is not one.
bool DecodeTga24(const std::vector<uint8_t>& bytes, int& width, int& height,
                 std::vector<uint8_t>& rgb);

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
