// Contact sheet: every picture of the data set on one PNG, each shown through
// the engine's palette at twice its size, transparent texels as a grey checker.
#pragma once
#include <string>
#include <vector>

#include "tools/assetgen/assets.h"

namespace assetgen {

bool WriteContactSheet(const std::vector<Picture>& pictures, const std::string& path);

// Writes an RGB image (3 bytes per pixel, row 0 at the top) as PNG.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace assetgen
