// The PNG writer and reader of every program and tool (libpng): screenshots
// of the upright RGB565 picture, and 8-bit RGB or RGBA pictures of the
// tools and benchmarks; reading one back (tests compare shots with it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/output_file.h"

namespace platform {

// Writes width x height RGB565 pixels as an 8-bit RGB PNG, safely (see
// OutputFile). false + "cannot write PATH: REASON" on failure.
bool WritePng(const std::string& path, const uint16_t* pixels, int width, int height,
              std::string& error);
// The same into a file opened earlier (so that a path that cannot be written
// is found before the run); commits it, or abandons it on failure.
bool WritePng(OutputFile& file, const uint16_t* pixels, int width, int height,
              std::string& error);

// RGB565 pixels as 8-bit RGB, 3 bytes each, the top bits of each channel
// repeated below so that full intensity is 255.
std::vector<uint8_t> Rgb565ToRgb8(const uint16_t* pixels, int width, int height);

// Writes width x height 8-bit pixels of `channels` bytes each (3: red,
// green, blue; 4: and alpha), row 0 at the top, as PNG, safely. false +
// "cannot write PATH: REASON" on failure.
bool WritePng8(const std::string& path, const uint8_t* pixels, int width, int height,
               int channels, std::string& error);

// Reads an 8-bit RGB PNG into RGB565 pixels. false when it is not one.
bool ReadPng(const std::string& path, std::vector<uint16_t>& pixels, int& width, int& height);
// Reads a PNG of any kind into 8-bit RGB (3 bytes a pixel, row 0 at the
// top). false when it is no PNG.
bool ReadRgbPng(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height);

}  // namespace platform
