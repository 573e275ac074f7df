// Contact sheet: every picture of the data set on one PNG, each shown through
// the engine's palette at twice its size, transparent texels as a grey checker.
#pragma once
#include <string>
#include <vector>

#include "tools/generators/assetgen/assets.h"

namespace assetgen {

// false + "cannot write PATH: REASON" when the file cannot be written.
bool WriteContactSheet(const std::vector<Picture>& pictures, const std::string& path,
                       std::string& error);

}  // namespace assetgen
