// Reading PNG and JPEG pictures (image_io.h). Host tool: libpng, libjpeg and
// the platform's file writers.
#include "tools/lib/picture/image_io.h"

#include "platform/files/output_file.h"
#include "platform/files/png_file.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

bool IsPng(const std::vector<uint8_t>& b) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size() >= 8 && std::memcmp(b.data(), kSignature, 8) == 0;
}

bool IsJpeg(const std::vector<uint8_t>& b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool SizeAllowed(uint32_t w, uint32_t h, std::string& error) {
  if (w == 0 || h == 0 || w > uint32_t(kMaxPictureSide) || h > uint32_t(kMaxPictureSide)) {
    error = "picture of " + std::to_string(w) + "x" + std::to_string(h) +
            " pixels: sides must be 1 to " + std::to_string(kMaxPictureSide);
    return false;
  }
  return true;
}

bool ReadPng(const std::vector<uint8_t>& bytes, RgbaImage& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    error = std::string("not a readable PNG: ") + png.message;
    return false;
  }
  if (!SizeAllowed(png.width, png.height, error)) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    error = std::string("damaged PNG: ") + png.message;
    png_image_free(&png);
    return false;
  }
  image.width = int(png.width);
  image.height = int(png.height);
  image.rgba = std::move(pixels);
  return true;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr info) {
  JpegError* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// Kept free of objects with destructors between setjmp and the calls that
// may jump back: out is owned by the caller and only resized before the
// decoder starts writing into it.
bool DecodeJpeg(const uint8_t* data, size_t size, std::vector<uint8_t>& out, int& width,
                int& height, char* message) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = JpegFail;
  err.manager.emit_message = JpegQuiet;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  if (info.image_width == 0 || info.image_height == 0 ||
      info.image_width > JDIMENSION(kMaxPictureSide) ||
      info.image_height > JDIMENSION(kMaxPictureSide)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "picture of %ux%u pixels: sides must be 1 to %d",
                  unsigned(info.image_width), unsigned(info.image_height), kMaxPictureSide);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  width = int(info.output_width);
  height = int(info.output_height);
  out.assign(size_t(width) * size_t(height) * 3, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.data() + size_t(info.output_scanline) * size_t(width) * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool ReadJpeg(const std::vector<uint8_t>& bytes, RgbaImage& image, std::string& error) {
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  char message[JMSG_LENGTH_MAX] = {0};
  if (!DecodeJpeg(bytes.data(), bytes.size(), rgb, w, h, message)) {
    error = std::string("not a readable JPEG: ") + message;
    return false;
  }
  image.width = w;
  image.height = h;
  image.rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    image.rgba[i * 4] = rgb[i * 3];
    image.rgba[i * 4 + 1] = rgb[i * 3 + 1];
    image.rgba[i * 4 + 2] = rgb[i * 3 + 2];
    image.rgba[i * 4 + 3] = 255;
  }
  return true;
}

}  // namespace

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  return platform::WriteWholeFile(path, bytes.data(), bytes.size(), error);
}

bool ReadPicture(const std::vector<uint8_t>& bytes, RgbaImage& image, std::string& error) {
  if (IsPng(bytes)) return ReadPng(bytes, image, error);
  if (IsJpeg(bytes)) return ReadJpeg(bytes, image, error);
  error = bytes.empty() ? "empty file, not a PNG or JPEG picture" : "not a PNG or JPEG picture";
  return false;
}

bool ReadPicture(const std::string& path, RgbaImage& image, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  if (!ReadPicture(bytes, image, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool WriteRgbaPng(const std::string& path, const RgbaImage& image, std::string& error) {
  if (image.rgba.size() != size_t(image.width) * image.height * 4) {
    error = "cannot write " + path + ": no picture to write";
    return false;
  }
  return platform::WritePng8(path, image.rgba.data(), image.width, image.height, 4, error);
}
