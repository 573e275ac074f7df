// PNG screenshots of the upright RGB565 picture (libpng), and reading one
// back (tests compare shots with it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_file.h"

namespace platform {

// Writes width x height RGB565 pixels as an 8-bit RGB PNG, safely (see
// OutputFile). false + "cannot write PATH: REASON" on failure.
bool WritePng(const std::string& path, const uint16_t* pixels, int width, int height,
              std::string& error);
// The same into a file opened earlier (so that a path that cannot be written
// is found before the run); commits it, or abandons it on failure.
bool WritePng(OutputFile& file, const uint16_t* pixels, int width, int height,
              std::string& error);

// Reads an 8-bit RGB PNG into RGB565 pixels. false when it is not one.
bool ReadPng(const std::string& path, std::vector<uint16_t>& pixels, int& width, int& height);

}  // namespace platform
