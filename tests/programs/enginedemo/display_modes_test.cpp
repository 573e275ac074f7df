// The present through the real host: enginedemo draws the menu headless in
// each of the three frame-buffer layouts, and every shot must show the same
// upright picture, with the menu's labels legible where DrawText put them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/render_context.h"
#include "platform/files/png_file.h"

using namespace tessalo;

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 320;
// The frame-rate figure sits in the top-left corner and only counts where
// the host stamps the tick (not in mode 2); it is left out of comparisons.
constexpr int kFpsRight = 8 * 6;
constexpr int kFpsBottom = 11;

bool InFpsCorner(int x, int y) { return x < kFpsRight && y < kFpsBottom; }

struct Shot {
  std::vector<uint16_t> pixels;
  int width = 0, height = 0;
  uint16_t at(int x, int y) const { return pixels[y * width + x]; }
};

// Each run gets its own copy of the device folder: the program allows one
// instance per device folder, and ctest runs these tests in parallel.
std::string PrivateDeviceFolder(int mode, int frames) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(SHOT_DIR) / ("device-" + std::to_string(mode) + "-" +
                                             std::to_string(frames));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(fs::path(DEVICE_DIR) / "registry.txt", dir / "registry.txt");
  fs::copy(fs::path(DEVICE_DIR) / "Program Files", dir / "Program Files",
           fs::copy_options::recursive);
  return dir.string();
}

Shot RunProgram(int mode, int frames) {
  std::filesystem::create_directories(SHOT_DIR);
  const std::string device = PrivateDeviceFolder(mode, frames);
  const std::string path =
      std::string(SHOT_DIR) + "/mode" + std::to_string(mode) + "-" + std::to_string(frames) + ".png";
  std::filesystem::remove(path);
  const std::string command = std::string("\"") + ENGINEDEMO_PATH + "\" --headless --root \"" +
                              device + "\" --frames " + std::to_string(frames) +
                              " --display-mode " + std::to_string(mode) + " --shot \"" + path +
                              "\" 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  Shot shot;
  EXPECT_TRUE(platform::ReadPng(path, shot.pixels, shot.width, shot.height)) << path;
  return shot;
}

// Places where `text` appears as DrawText draws it: every set glyph bit one
// colour, and most unset bits of the 7 x 9 glyph cells another.
int FindText(const Shot& shot, const std::string& text) {
  int found = 0;
  const int span = int(text.size()) * 8;
  for (int y = 0; y + 9 <= shot.height; ++y) {
    for (int x = 0; x + span <= shot.width; ++x) {
      int32_t colour = -1;
      bool match = true;
      int unset = 0, unsetOther = 0;
      for (size_t i = 0; i < text.size() && match; ++i) {
        const uint8_t* glyph = FontTable + (text[i] - 32) * 11;
        for (int r = 0; r < 9 && match; ++r) {
          for (int j = 0; j < 7; ++j) {
            const uint16_t p = shot.at(x + int(i) * 8 + j, y + r);
            if (glyph[r] >> j & 1) {
              if (colour < 0) colour = p;
              if (p != colour) {
                match = false;
                break;
              }
            } else {
              ++unset;
              unsetOther += p != colour;
            }
          }
        }
      }
      if (match && colour >= 0 && unsetOther * 10 >= unset * 9) ++found;
    }
  }
  return found;
}

}  // namespace

TEST(DisplayModes, EveryLayoutShowsTheSameUprightPicture) {
  const int frames = 30;
  const Shot upright = RunProgram(0, frames);
  ASSERT_EQ(upright.width, kWidth);
  ASSERT_EQ(upright.height, kHeight);
  // Something is drawn, and the labels read upright and unmirrored.
  int distinct = 0;
  for (uint16_t p : upright.pixels) distinct += p != upright.pixels[0];
  EXPECT_GT(distinct, kWidth * kHeight / 20);
  EXPECT_EQ(FindText(upright, "Demo 10"), 1);
  EXPECT_EQ(FindText(upright, "Exit"), 1);

  for (int mode = 1; mode <= 2; ++mode) {
    const Shot shot = RunProgram(mode, frames);
    ASSERT_EQ(shot.width, kWidth) << mode;
    ASSERT_EQ(shot.height, kHeight) << mode;
    int differences = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!InFpsCorner(x, y)) differences += shot.at(x, y) != upright.at(x, y);
      }
    }
    EXPECT_EQ(differences, 0) << "mode " << mode;
    EXPECT_EQ(FindText(shot, "Demo 10"), 1) << mode;
  }
}
