// icongen OUT_DIR: draws the menu's second frame with the engine, cuts the
// logo out of it and writes it on the menu's blue as a square icon at the
// sizes desktops look for (OUT_DIR/hicolor/NxN/apps/tessalo.png) and as the
// 64 x 64 window icon of the programs (OUT_DIR/window_icon.cpp). Host tool:
// the armlet through its sandbox, the platform's PNG writer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/app.h"
#include "platform/files/output_file.h"
#include "platform/files/png_file.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kWindowIconSize = 64;
constexpr int kLogoRows = 72;  // the logo lies above the first row of buttons (y 75)

struct Picture {
  int width = 0, height = 0;
  std::vector<float> rgb;  // 3 a pixel, 0..255
  const float* At(int x, int y) const {
    x = std::clamp(x, 0, width - 1), y = std::clamp(y, 0, height - 1);
    return &rgb[(static_cast<size_t>(y) * width + x) * 3];
  }
};

// The menu's second frame, upright RGB.
bool DrawMenu(std::vector<uint8_t>& rgb) {
  ArmletSandbox sandbox;
  if (!sandbox.Start({})) return false;
  uint16_t* frame = sandbox.FrameBuffer();
  if (frame == nullptr || !AppInit()) return false;
  // The first present shows a back buffer never cleared: the second frame
  // is the menu's, on its blue.
  for (int i = 0; i < 2; ++i) {
    if (!AppFrame()) return false;
    AppPresent();
  }
  rgb.resize(static_cast<size_t>(kScreenPixels) * 3);
  for (int i = 0; i < kScreenPixels; ++i) Rgb565ToRgb(frame[i], &rgb[static_cast<size_t>(i) * 3]);
  AppShutdown();
  return true;
}

// The logo's box in the top rows, on a square of the background colour
// with a margin of a tenth of its width.
Picture LogoSquare(const std::vector<uint8_t>& rgb) {
  auto pixel = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * kScreenWidth + x) * 3]; };
  const uint8_t* background = pixel(0, 0);
  int x0 = kScreenWidth, y0 = kLogoRows, x1 = -1, y1 = -1;
  for (int y = 0; y < kLogoRows; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (!std::equal(background, background + 3, pixel(x, y)))
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  Picture square;
  if (x1 < 0) return square;
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  const int side = std::max(w, h) + std::max(w, h) / 5;
  square.width = square.height = side;
  square.rgb.resize(static_cast<size_t>(side) * side * 3);
  const int left = (side - w) / 2, top = (side - h) / 2;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int sx = x - left + x0, sy = y - top + y0;
      const bool inside = sx >= x0 && sx <= x1 && sy >= y0 && sy <= y1;
      const uint8_t* from = inside ? pixel(sx, sy) : background;
      for (int c = 0; c < 3; ++c) square.rgb[(static_cast<size_t>(y) * side + x) * 3 + c] = from[c];
    }
  return square;
}

// The square at size x size RGBA: 4 x 4 bilinear samples a pixel, corners
// rounded off (alpha), so that it shrinks and grows alike.
std::vector<uint8_t> Scaled(const Picture& from, int size) {
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
  const double scale = static_cast<double>(from.width) / size;
  const double radius = size / 6.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double sum[3] = {};
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double fx = (x + (sx + 0.5) / 4) * scale - 0.5, fy = (y + (sy + 0.5) / 4) * scale - 0.5;
          const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
          const double ax = fx - ix, ay = fy - iy;
          for (int c = 0; c < 3; ++c)
            sum[c] += (from.At(ix, iy)[c] * (1 - ax) + from.At(ix + 1, iy)[c] * ax) * (1 - ay) +
                      (from.At(ix, iy + 1)[c] * (1 - ax) + from.At(ix + 1, iy + 1)[c] * ax) * ay;
        }
      uint8_t* p = &out[(static_cast<size_t>(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(sum[c] / 16));
      // Distance outside the rounded corner's circle, as coverage.
      const double cx = std::clamp(x + 0.5, radius, size - radius);
      const double cy = std::clamp(y + 0.5, radius, size - radius);
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius;
      p[3] = static_cast<uint8_t>(std::lround(255 * std::clamp(0.5 - d, 0.0, 1.0)));
    }
  return out;
}

bool WriteWindowIcon(const std::string& path, const std::vector<uint8_t>& rgba, std::string& error) {
  std::string text =
      "// Made by icongen: the logo as the window icon, 64 x 64 RGBA, row 0 at the top.\n"
      "#include \"host/window_icon.h\"\n\nnamespace host {\n\nconst uint8_t kWindowIconRgba[] = {";
  for (size_t i = 0; i < rgba.size(); ++i) {
    text += i % 16 == 0 ? "\n   " : "";
    text += " " + std::to_string(rgba[i]) + ",";
  }
  text += "\n};\nconst int kWindowIconSize = " + std::to_string(kWindowIconSize) +
          ";\n\n}  // namespace host\n";
  return platform::WriteWholeFile(path, text.data(), text.size(), error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icongen OUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  std::vector<uint8_t> menu;
  if (!DrawMenu(menu)) {
    std::fprintf(stderr, "icongen: the engine could not draw the menu\n");
    return 1;
  }
  const Picture logo = LogoSquare(menu);
  if (logo.width == 0) {
    std::fprintf(stderr, "icongen: no logo in the menu's frame\n");
    return 1;
  }
  std::string error;
  for (const int size : kSizes) {
    const std::string folder = out + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::vector<uint8_t> icon = Scaled(logo, size);
    if (!platform::WritePng8(folder + "/tessalo.png", icon.data(), size, size, 4, error) ||
        (size == kWindowIconSize && !WriteWindowIcon(out + "/window_icon.cpp", icon, error))) {
      std::fprintf(stderr, "icongen: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
