// armletimage ELF OUT: writes the raw armlet image "Armlet.raw" from the
// linked armlet (see flat_image.h), followed by its trailer
// (formats/raw_trailer.h). Exit status 1 with the reason when the
// linked file is not fit to run as a raw image.
#include <cstdio>
#include <string>
#include <vector>

#include "formats/raw_trailer.h"
#include "platform/files/output_file.h"
#include "tools/lib/files/file_bytes.h"
#include "tools/generators/armletimage/flat_image.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: armletimage LINKED.elf OUT.raw\n");
    return 2;
  }
  std::vector<uint8_t> elf;
  std::string readError;
  if (!ReadFileBytes(argv[1], elf, readError)) {
    std::fprintf(stderr, "armletimage: %s\n", readError.c_str());
    return 1;
  }
  armletimage::FlatImage image;
  std::string error;
  if (!armletimage::MakeFlatImage(elf, image, error)) {
    std::fprintf(stderr, "armletimage: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // The code and its trailer, written under a temporary name and renamed,
  // so that a failed run never leaves a half-written image behind.
  const std::vector<uint8_t> file = formats::WithRawTrailer(image.bytes, image.machine);
  std::string writeError;
  if (!platform::WriteWholeFile(argv[2], file.data(), file.size(), writeError)) {
    std::fprintf(stderr, "armletimage: %s\n", writeError.c_str());
    return 1;
  }
  std::printf("armletimage: %s: %zu bytes of %s code (%llu from the file, the rest zero-filled data), %u relocations, %u bytes of trailer\n",
              argv[2], image.bytes.size(), formats::MachineName(image.machine).c_str(),
              static_cast<unsigned long long>(image.fileBytes), image.relativeRelocations,
              formats::kRawTrailerBytes);
  return 0;
}
