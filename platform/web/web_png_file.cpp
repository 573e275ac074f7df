// The web build has no libpng: the page shows its pictures on the canvas
// and writes no PNG files (no --shot, --shots or key shots there).
#include "platform/files/png_file.h"

namespace platform {

bool WritePng(const std::string& path, const uint16_t*, int, int, std::string& error) {
  error = "cannot write " + path + ": the web build writes no PNG files";
  return false;
}

bool WritePng(OutputFile& file, const uint16_t* pixels, int width, int height,
              std::string& error) {
  const std::string path = file.path();
  file.Abandon();
  return WritePng(path, pixels, width, height, error);
}

bool ReadPng(const std::string&, std::vector<uint16_t>&, int&, int&) { return false; }

}  // namespace platform
