// armletimage ELF OUT: writes the raw armlet image "Armlet.raw" from the
// linked armlet (see flat_image.h). Exit status 1 with the reason when the
// linked file is not fit to run as a raw image.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/armletimage/flat_image.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: armletimage LINKED.elf OUT.raw\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "armletimage: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  armletimage::FlatImage image;
  std::string error;
  if (!armletimage::MakeFlatImage(elf, image, error)) {
    std::fprintf(stderr, "armletimage: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Written under a temporary name and renamed, so that a failed run never
  // leaves a half-written image behind for the device folder.
  const std::string temporary = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.bytes.data()),
              static_cast<std::streamsize>(image.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "armletimage: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "armletimage: cannot rename %s to %s\n", temporary.c_str(), argv[2]);
    std::remove(temporary.c_str());
    return 1;
  }
  std::printf("armletimage: %s: %zu bytes (%llu from the file, the rest zero-filled data), %u relocations\n",
              argv[2], image.bytes.size(), static_cast<unsigned long long>(image.fileBytes),
              image.relativeRelocations);
  return 0;
}
