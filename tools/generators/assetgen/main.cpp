// assetgen OUT_DIR: writes every file the demos open (TGA pictures under
// Tga24/, meshes under Mesh/), the same bytes on every run.
// assetgen --sheet FILE.png: a contact sheet of all pictures.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/files/output_file.h"
#include "tools/generators/assetgen/assets.h"
#include "tools/generators/assetgen/sheet.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: assetgen OUT_DIR\n       assetgen --sheet FILE.png\n");
  return 2;
}

// Writes only when the content differs, so that the build sees unchanged
// files as unchanged.
bool WriteIfChanged(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  if (fs::exists(path, ec) && fs::file_size(path, ec) == bytes.size()) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> old(bytes.size());
    in.read(reinterpret_cast<char*>(old.data()), std::streamsize(old.size()));
    if (in && old == bytes) return true;
  }
  fs::create_directories(path.parent_path(), ec);
  std::string error;
  if (platform::WriteWholeFile(path.string(), bytes.data(), bytes.size(), error)) return true;
  std::fprintf(stderr, "assetgen: %s\n", error.c_str());
  return false;
}

}  // namespace

int Run(int argc, char** argv);

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assetgen: %s\n", e.what());
    return 1;
  }
}

int Run(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--sheet") == 0) {
    std::string error;
    if (!assetgen::WriteContactSheet(assetgen::MakePictures(), argv[2], error)) {
      std::fprintf(stderr, "assetgen: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') return Usage();
  const fs::path root = argv[1];
  for (const assetgen::OutputFile& f : assetgen::MakeAllFiles()) {
    if (!WriteIfChanged(root / f.name, f.bytes)) return 1;  // the reason is said
  }
  return 0;
}
