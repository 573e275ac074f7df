#include "tools/assetgen/assets.h"

namespace assetgen {

std::vector<OutputFile> MakeMeshes() { return {}; }

}  // namespace assetgen
