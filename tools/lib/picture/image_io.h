// Reading PNG and JPEG pictures on the host, for the content tools and their
// tests (TGA files: tools/lib/files/image_files.h; PNG writing:
// platform/files/png_file.h). Every reader checks the
// picture's signature and size first and reports a readable error instead of
// failing inside the library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/files/file_bytes.h"
#include "tools/lib/files/image_files.h"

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

// Writes the picture as an RGBA PNG, safely. false + "cannot write PATH:
// REASON" on failure.
bool WriteRgbaPng(const std::string& path, const RgbaImage& image, std::string& error);

// Writes the whole file safely (platform::WriteWholeFile). false + "cannot
// write PATH: REASON" on failure.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error);
