// The demo data set: every picture and mesh the demos open, made in code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// A picture reduced to the engine's colour indices (row 0 = top).
struct Picture {
  std::string name;              // path inside the archive, "Tga24/..."
  int width = 0, height = 0;
  std::vector<uint8_t> indices;
  int transparent = -1;          // index the demo draws as transparent, or -1
};

struct OutputFile {
  std::string name;              // path inside the archive
  std::vector<uint8_t> bytes;
};

std::vector<Picture> MakePictures();
std::vector<OutputFile> MakeMeshes();

// Every file of the data set: the pictures as TGA files, then the meshes.
std::vector<OutputFile> MakeAllFiles();

}  // namespace assetgen
