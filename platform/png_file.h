// PNG screenshots of the upright RGB565 picture (libpng), and reading one
// back (tests compare shots with it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes width x height RGB565 pixels as an 8-bit RGB PNG. false + message on failure.
bool WritePng(const std::string& path, const uint16_t* pixels, int width, int height,
              std::string& error);

// Reads an 8-bit RGB PNG into RGB565 pixels. false when it is not one.
bool ReadPng(const std::string& path, std::vector<uint16_t>& pixels, int& width, int& height);

}  // namespace platform
