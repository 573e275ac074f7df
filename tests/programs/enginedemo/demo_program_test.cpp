// The sixteen slots through the real program: each starts from the menu,
// runs 200 frames without an error and gives the menu back on a touch; the
// demos that read keys react to scripted presses; the forest benchmark
// reports its results.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/enginedemo/program_support.h"

namespace app_test {
namespace {

bool MenuShown(const Shot& s) { return TextAt(s, "Demo 0", 42, 79, 0); }

// Interior of button i, clear of its label.
uint16_t Interior(const Shot& s, int i) {
  const int x = i == 16 ? 80 : (i < 8 ? 26 : 132);
  const int y = i == 16 ? 269 : 75 + 23 * (i & 7);
  return s.at(x + 2, y + 2);
}

std::string Keys(int code, int first, int count, int every = 2) {
  std::string script;
  for (int i = 0; i < count; ++i)
    script += std::to_string(first + every * i) + " key " + std::to_string(code) + "\n";
  return script;
}

class AppSlot : public AppProgram, public ::testing::WithParamInterface<int> {};

TEST_P(AppSlot, StartsRunsAndATouchBringsTheMenuBack) {
  if (!HasDemoData()) GTEST_SKIP() << "the device folder has no demo data yet";
  const int slot = GetParam();
  // The key screen ends on "Cancel", every demo on any touch.
  const std::string end = slot == 15 ? "210 tap 120 265\n" : "210 tap 5 5\n";
  ASSERT_EQ(Run(end, 230,
                "--run-demo " + std::to_string(slot) + " --shots \"" + ShotsDir().string() +
                    "\" --every 100"),
            0)
      << errors();
  EXPECT_TRUE(errors().empty()) << errors();
  const Shot running = FrameShot(200);
  ASSERT_TRUE(running.valid());
  EXPECT_FALSE(MenuShown(running)) << "the slot did not run";
  int drawn = 0;
  for (uint16_t p : running.pixels) drawn += p != Colour(2);
  EXPECT_GT(drawn, 200) << "the slot drew almost nothing";
  ExpectGolden("slot" + std::to_string(slot) + "-frame200", running);
  const Shot back = LastShot();
  EXPECT_TRUE(MenuShown(back));
  EXPECT_EQ(Interior(back, slot), Colour(107)) << "the slot's button is highlighted";
}

INSTANTIATE_TEST_SUITE_P(AllSlots, AppSlot, ::testing::Range(0, 16));

class AppDemo : public AppProgram {
 protected:
  void SetUp() override {
    AppProgram::SetUp();
    if (!HasDemoData()) GTEST_SKIP() << "the device folder has no demo data yet";
  }
};

TEST_F(AppDemo, KnotFirstUpPressShowsLightMode1AndTheTitlesGo) {
  ASSERT_EQ(Run("50 key 38\n", 60, "--run-demo 10"), 0) << errors();
  const Shot s = LastShot();
  EXPECT_TRUE(TextAt(s, "Textured light mode 1", 0, 15));
  EXPECT_FALSE(TextAt(s, "Torus Knot: 2000 faces", 0, 30));
  // The message lasts 100 frames; the titles do not come back after it.
  ASSERT_EQ(Run("50 key 38\n", 170, "--run-demo 10"), 0) << errors();
  const Shot later = LastShot();
  EXPECT_FALSE(TextAt(later, "Textured light mode 1", 0, 15));
  EXPECT_FALSE(TextAt(later, "Vertex Lightening demo", 0, 15));
}

TEST_F(AppDemo, KnotDownPressAlsoAdvancesTheMode) {
  ASSERT_EQ(Run("50 key 40\n52 key 40\n", 60, "--run-demo 10"), 0) << errors();
  EXPECT_TRUE(TextAt(LastShot(), "Wireframe Mode", 0, 15));
}

TEST_F(AppDemo, CarShowsTheClipDepthAfterAKey) {
  ASSERT_EQ(Run(Keys(38, 20, 3), 25, "--run-demo 13"), 0) << errors();
  EXPECT_TRUE(TextAt(LastShot(), "Clip Z = -79", 0, 75));
}

TEST_F(AppDemo, CarHeldKeyActsOncePerPress) {
  ASSERT_EQ(Run("10 keydown 38\n60 keyup 38\n70 key 38\n", 71, "--run-demo 13"), 0) << errors();
  EXPECT_TRUE(TextAt(LastShot(), "Clip Z = -74", 0, 75));
}

TEST_F(AppDemo, CarKeepsSpinAndClipWithinTheirLimits) {
  // The clip depth reaches -400 after 68 Up presses and the spin step -50
  // after 18 Left presses; the presses beyond that change nothing, so a run
  // with many more presses ends on the very same picture.
  const std::string enough = Keys(38, 10, 68) + Keys(37, 200, 18);
  const std::string burst = Keys(38, 10, 90) + Keys(37, 200, 30);
  ASSERT_EQ(Run(enough + "290 key 38\n", 291, "--run-demo 13"), 0) << errors();
  const Shot clipped = LastShot();
  EXPECT_TRUE(TextAt(clipped, "Clip Z = -400", 0, 75));
  ASSERT_EQ(Run(enough, 300, "--run-demo 13"), 0) << errors();
  const Shot a = LastShot();
  ASSERT_EQ(Run(burst, 300, "--run-demo 13"), 0) << errors();
  const Shot b = LastShot();
  ASSERT_TRUE(a.valid() && b.valid());
  EXPECT_EQ(FrameHash(a), FrameHash(b));
  // And back: Down and Right stop at -64 and +50.
  const std::string up = Keys(40, 10, 90) + Keys(39, 200, 30);
  const std::string justUp = Keys(40, 10, 2) + Keys(39, 200, 2);  // 40 -> 50 in two
  ASSERT_EQ(Run(up, 300, "--run-demo 13"), 0) << errors();
  const Shot c = LastShot();
  ASSERT_EQ(Run(justUp, 300, "--run-demo 13"), 0) << errors();
  EXPECT_EQ(FrameHash(c), FrameHash(LastShot()));
}

TEST_F(AppDemo, ForestShowsItsResultsFromFrame501) {
  // Fixed 40 ms per frame: 500 frames take 20000 ms.
  ASSERT_EQ(Run("", 520, "--run-demo 14"), 0) << errors();
  const Shot s = LastShot();
  EXPECT_TRUE(TextAt(s, "Average fps = 25", 0, 15));
  EXPECT_TRUE(TextAt(s, "Bench score = 500", 0, 30));
  EXPECT_FALSE(TextAt(s, "Bench score = 5000", 0, 30));
  ExpectGolden("forest-frame520", s);
}

TEST_F(AppDemo, ForestWithAStoppedClockNeitherCrashesNorDividesByZero) {
  ASSERT_EQ(Run("", 520, "--run-demo 14 --tick-ms 0"), 0) << errors();
  EXPECT_TRUE(errors().empty()) << errors();
  EXPECT_TRUE(TextAt(LastShot(), "Bench score = ", 0, 30));
}

TEST_F(AppDemo, AMissingFileEndsTheProgramWithTheErrorReport) {
  RebuildData([](const std::filesystem::path& data) {
    std::filesystem::remove(data / "Tga24" / "Bird.tga");
  });
  EXPECT_EQ(Run("", 100, "--run-demo 2"), 1);
  EXPECT_FALSE(errors().empty()) << "the report goes to standard error";
}

TEST_F(AppDemo, DirectTrianglesRefuseAFrogWhoseWidthIsNoPowerOfTwo) {
  RebuildData([](const std::filesystem::path& data) {
    const int width = 24, height = 16;  // 24 is no power of two
    std::vector<char> tga(18 + width * height * 3, '\x40');
    std::fill(tga.begin(), tga.begin() + 18, '\0');
    tga[2] = 2;  // uncompressed true colour
    tga[12] = char(width);
    tga[14] = char(height);
    tga[16] = 24;
    std::ofstream(data / "Tga24" / "FrogW.tga", std::ios::binary)
        .write(tga.data(), std::streamsize(tga.size()));
  });
  ASSERT_EQ(Run("", 100, "--run-demo 5 --shots \"" + ShotsDir().string() + "\" --every 50"), 1)
      << errors();
  EXPECT_NE(errors().find("failed to start demo, cannot load Tga24/FrogW.tga"), std::string::npos)
      << errors();
  EXPECT_FALSE(std::filesystem::exists(ShotsDir() / "frame-00050.png"))
      << "the demo started with an unusable texture";
}

TEST_F(AppDemo, ForestWithoutItsLeavesRefusesToStart) {
  // A tree mesh whose textures do not include the leaves: the car's.
  RebuildData([](const std::filesystem::path& data) {
    std::filesystem::copy_file(data / "Mesh" / "Car0.msh", data / "Mesh" / "Tree.msh",
                               std::filesystem::copy_options::overwrite_existing);
  });
  // The program ends at the slot's start, as a failure the report names.
  ASSERT_EQ(Run("", 100, "--run-demo 14 --shots \"" + ShotsDir().string() + "\" --every 50"), 1)
      << errors();
  EXPECT_NE(errors().find("failed to start demo, cannot load Tga24/Feuil2.tga"), std::string::npos)
      << errors();
  EXPECT_FALSE(std::filesystem::exists(ShotsDir() / "frame-00050.png"))
      << "a forest without leaves ran";
}

}  // namespace
}  // namespace app_test
