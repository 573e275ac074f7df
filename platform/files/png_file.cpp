// The PNG writer and reader (png_file.h). Platform layer: libpng and
// OutputFile.
#include "platform/files/png_file.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform {

namespace {

// Encodes width x height pixels of `channels` bytes (3 or 4) into the open
// file. libpng reports a failed write through its error jump; the stream's
// own error state is checked at Commit.
bool EncodePng(OutputFile& file, const uint8_t* pixels, int width, int height, int channels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.stream());
  png_set_IHDR(png, info, width, height, 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width) * channels;
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteOpened(OutputFile& file, const uint8_t* pixels, int width, int height, int channels,
                 std::string& error) {
  if (!file.IsOpen()) {
    error = file.error().empty() ? "cannot write " + file.path() + ": not open" : file.error();
    return false;
  }
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
    file.Abandon();
    error = "cannot write " + file.path() + ": no picture to write";
    return false;
  }
  if (!EncodePng(file, pixels, width, height, channels)) {
    file.Abandon();
    error = "cannot write " + file.path() + ": the PNG encoder failed";
    return false;
  }
  if (!file.Commit()) {
    error = file.error();
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> Rgb565ToRgb8(const uint16_t* pixels, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    const uint16_t p = pixels[i];
    const unsigned r = p >> 11 & 31, g = p >> 5 & 63, b = p & 31;
    // Replicate the top bits so that full intensity stays 255.
    rgb[i * 3 + 0] = static_cast<uint8_t>(r << 3 | r >> 2);
    rgb[i * 3 + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
    rgb[i * 3 + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
  }
  return rgb;
}

bool WritePng(OutputFile& file, const uint16_t* pixels, int width, int height,
              std::string& error) {
  const std::vector<uint8_t> rgb = Rgb565ToRgb8(pixels, width, height);
  return WriteOpened(file, rgb.data(), width, height, 3, error);
}

bool WritePng(const std::string& path, const uint16_t* pixels, int width, int height,
              std::string& error) {
  OutputFile file;
  if (!file.Open(path)) {
    error = file.error();
    return false;
  }
  return WritePng(file, pixels, width, height, error);
}

bool WritePng8(const std::string& path, const uint8_t* pixels, int width, int height,
               int channels, std::string& error) {
  OutputFile file;
  if (!file.Open(path)) {
    error = file.error();
    return false;
  }
  return WriteOpened(file, pixels, width, height, channels, error);
}

bool ReadRgbPng(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

bool ReadPng(const std::string& path, std::vector<uint16_t>& pixels, int& width, int& height) {
  std::vector<uint8_t> rgb;
  if (!ReadRgbPng(path, rgb, width, height)) return false;
  pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint16_t>((rgb[i * 3] >> 3) << 11 | (rgb[i * 3 + 1] >> 2) << 5 |
                                      rgb[i * 3 + 2] >> 3);
  return true;
}

}  // namespace platform
