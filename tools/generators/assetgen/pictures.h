// Internal to the asset generator: the picture makers, grouped by kind.
#pragma once
#include <string>
#include <vector>

#include "tools/generators/assetgen/assets.h"
#include "tools/generators/assetgen/canvas.h"

namespace assetgen {

// Reduces a canvas to indices; reduce.key also becomes the sheet's
// transparent index unless transparent says otherwise.
Picture Finish(const std::string& name, const Canvas& canvas, const Reduce& reduce,
               int transparent = -2);

void AddTextures(std::vector<Picture>& out);  // tileable surfaces
void AddSprites(std::vector<Picture>& out);   // sprites and figures
void AddModelSkins(std::vector<Picture>& out);  // car, leaves, fence

}  // namespace assetgen
