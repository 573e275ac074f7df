// The menu's pure rules: button hit bounds, label placement, the logo's
// angle sequence, the committed logo table, and the key screen's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "demo/app.h"
#include "demo/demos.h"
#include "demo/logo_data.h"

using namespace tessalo;

namespace {

TEST(ButtonHit, AllFourBoundsAreStrict) {
  MenuButton b;
  ButtonInit(b, 26, 75, 80, 18, "Demo 0");
  struct Case {
    int32_t x, y, hit;
  } cases[] = {
      {26, 80, 0},  {27, 80, 1},  {105, 80, 1}, {106, 80, 0},  // left, right edges
      {50, 75, 0},  {50, 76, 1},  {50, 92, 1},  {50, 93, 0},   // top, bottom edges
      {27, 76, 1},  {105, 92, 1}, {26, 75, 0},  {106, 93, 0},  // corners
      {-1, -1, 0},  {200, 300, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ButtonHit(b, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(ButtonInit, CentresTheLabelInTheFontCell) {
  struct Case {
    int32_t x, y, w, h;
    const char* label;
    int32_t labelX, labelY;
  } cases[] = {
      {26, 75, 80, 18, "Demo 0", 42, 79},
      {132, 236, 80, 18, "Demo 10", 144, 240},
      {132, 236, 80, 18, "Cfg. Keys", 136, 240},
      {80, 269, 80, 18, "Exit", 104, 273},
      {0, 0, 80, 12, "ABCDEFGHIJK", -4, 1},  // wider than the button: halved by shifting
      {10, 10, 9, 8, "", 14, 9},             // (8 - 11) >> 1 = -2
  };
  for (const Case& c : cases) {
    MenuButton b;
    b.pressed = b.highlighted = 1;
    ButtonInit(b, c.x, c.y, c.w, c.h, c.label);
    EXPECT_EQ(b.labelX, c.labelX) << c.label;
    EXPECT_EQ(b.labelY, c.labelY) << c.label;
    EXPECT_EQ(b.pressed, 0);
    EXPECT_EQ(b.highlighted, 0);
    EXPECT_EQ(b.label, c.label);
  }
}

TEST(LogoAngle, SkipsTheFacingAwayHalfAndWraps) {
  Angle a = 0;
  for (int i = 0; i < 81; ++i) a = NextLogoAngle(a);
  EXPECT_EQ(a, -2025);
  a = NextLogoAngle(a);
  EXPECT_EQ(a, -6146);  // the orientation of +2046
  for (int i = 0; i < 81; ++i) a = NextLogoAngle(a);
  EXPECT_EQ(a, -8171);
  a = NextLogoAngle(a);
  EXPECT_EQ(a, -4);  // -8196 + 8192
  EXPECT_EQ(NextLogoAngle(-2023), -2048 - 4096);
  EXPECT_EQ(NextLogoAngle(-8167), -8192 + 8192);
}

TEST(LogoAngle, OrientationStaysFacingAndStepsSteadily) {
  Angle a = 0;
  int jumps = 0;
  for (int i = 0; i < 20000; ++i) {
    const Angle next = NextLogoAngle(a);
    auto orient = [](Angle x) { return ((x % 8192) + 8192 + 4096) % 8192 - 4096; };
    EXPECT_GT(orient(next), -2048);
    EXPECT_LE(orient(next), 2048);  // -6144 is exactly edge-on
    EXPECT_GT(next, -8192);
    EXPECT_LE(next, 0);
    const int step = orient(next) - orient(a);
    if (step != -25) {
      ++jumps;
      EXPECT_GT(step, 4000);  // jumps back while edge-on
    }
    a = next;
  }
  EXPECT_NEAR(jumps, 20000 * 25 / 4096, 1);  // one swing per 4096 / 25 frames
}

TEST(LogoTable, ClosedMeshWithTheLogoExtents) {
  int minX = 99999, maxX = -99999, minY = minX, maxY = maxX, minZ = minX, maxZ = maxX;
  for (int i = 0; i < kLogoVertexCount; ++i) {
    minX = std::min<int>(minX, LogoVertices[3 * i]);
    maxX = std::max<int>(maxX, LogoVertices[3 * i]);
    minY = std::min<int>(minY, LogoVertices[3 * i + 1]);
    maxY = std::max<int>(maxY, LogoVertices[3 * i + 1]);
    minZ = std::min<int>(minZ, LogoVertices[3 * i + 2]);
    maxZ = std::max<int>(maxZ, LogoVertices[3 * i + 2]);
  }
  EXPECT_EQ(minX, -303);
  EXPECT_EQ(maxX, 307);
  EXPECT_EQ(minY, -17);
  EXPECT_EQ(maxY, 17);
  EXPECT_EQ(minZ, -65);
  EXPECT_EQ(maxZ, 57);
  // Every directed edge appears once and its reverse once: closed and
  // consistently wound.
  std::set<std::pair<int, int>> edges;
  for (int f = 0; f < kLogoFaceCount; ++f)
    for (int k = 0; k < 3; ++k) {
      const int a = LogoFaces[3 * f + k], b = LogoFaces[3 * f + (k + 1) % 3];
      ASSERT_LT(a, kLogoVertexCount);
      EXPECT_TRUE(edges.insert({a, b}).second) << a << "->" << b;
    }
  for (const auto& e : edges) EXPECT_TRUE(edges.count({e.second, e.first})) << e.first;
}

TEST(KeyScreen, AssigningMovesTheKeyFromAnotherAction) {
  uint8_t map[8] = {37, 39, 38, 40, 193, 194, 195, 196};
  KeyMapAssign(map, 0, 39);
  const uint8_t moved[8] = {39, 0, 38, 40, 193, 194, 195, 196};
  EXPECT_TRUE(std::equal(map, map + 8, moved));
  uint8_t twice[8] = {65, 65, 0, 0, 0, 0, 0, 65};  // duplicates from a settings file
  KeyMapAssign(twice, 3, 65);
  const uint8_t once[8] = {0, 0, 0, 65, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(twice, twice + 8, once));
  KeyMapAssign(twice, 3, 66);
  EXPECT_EQ(twice[3], 66);
}

TEST(KeyScreen, TouchTargets) {
  struct Case {
    int32_t x, y, touch;
  } cases[] = {
      {0, 100, 0},     {239, 115, 0},   {5, 116, 1},      {5, 227, 7},
      {100, 228, kTouchNothing},                           // below the rows, above the commands
      {100, 99, kTouchNothing},        {100, 10, kTouchNothing},
      {71, 244, kTouchClearAll},       {169, 259, kTouchClearAll},
      {70, 244, kTouchNothing},        {170, 250, kTouchNothing},
      {100, 260, kTouchCancel},        {100, 275, kTouchCancel},
      {100, 276, kTouchSaveExit},      {100, 291, kTouchSaveExit},
      {100, 292, kTouchNothing},       {100, 243, kTouchNothing},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyScreenTouchAt(c.x, c.y), c.touch) << c.x << "," << c.y;
}

}  // namespace
