// The application's frames in process, on a fresh armlet heap and an empty
// archive: the stylus event priority, starting and ending a slot (the key
// screen needs no files), the highlight, Exit, and the forest's LandHeight.
#include <gtest/gtest.h>

#include <vector>

#include "demo/app.h"
#include "demo/demo_forest.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "resources/pak.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

class AppSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sandbox_.Start({}), 1);  // the armlet's heap, no archive
    env_.settings.keyMap[2] = 38;
  }
  void TearDown() override { AppShutdown(); }

  void Touch(int x, int y) {
    env_.stylusX = int16_t(x);
    env_.stylusY = int16_t(y);
    env_.stylusDown = 1;
  }
  void Move(int x, int y) {
    env_.stylusX = int16_t(x);
    env_.stylusY = int16_t(y);
    env_.stylusMoved = 1;
  }
  void Lift() { env_.stylusUp = 1; }
  // A tap on button i, handled over two frames.
  int Tap(int i) {
    const MenuButton& b = MenuButtons()[i];
    Touch(b.x + 10, b.y + 9);
    if (!AppFrame()) return 0;
    Lift();
    return AppFrame();
  }

  bool BackBufferIs(uint32_t word) const {
    const PackedPixel* p = AppContext().backBuffer;
    for (int i = 0; i < kScreenPixels; ++i)
      if (p[i] != word) return false;
    return true;
  }

  ArmletSandbox sandbox_;
  ArmletEnv& env_ = sandbox_.Env();
};

TEST_F(AppSession, InitBuildsTheMenuAndClearsTheStylus) {
  env_.stylusDown = env_.stylusUp = env_.stylusMoved = 1;
  env_.lastKey = 65;
  ASSERT_EQ(AppInit(), 1);
  EXPECT_EQ(ActiveSlot(), -1);
  EXPECT_EQ(LastSlot(), -1);
  EXPECT_EQ(env_.stylusDown | env_.stylusUp | env_.stylusMoved, 0);
  EXPECT_EQ(env_.lastKey, 0);
  const MenuButton* b = MenuButtons();
  EXPECT_EQ(b[7].x, 26);
  EXPECT_EQ(b[7].y, 236);
  EXPECT_EQ(b[8].x, 132);
  EXPECT_EQ(b[8].y, 75);
  EXPECT_STREQ(b[14].label, "Demo 14");
  EXPECT_STREQ(b[15].label, "Cfg. Keys");
  EXPECT_STREQ(b[16].label, "Exit");
  EXPECT_EQ(b[16].x, 80);
  EXPECT_EQ(b[16].y, 269);
  EXPECT_EQ(AppContext().faceColour, 248);
}

TEST_F(AppSession, OneStylusEventPerFrameInPriorityOrder) {
  ASSERT_EQ(AppInit(), 1);
  const MenuButton& keys = MenuButtons()[kKeyScreenSlot];
  // Touch and lift reported together: the press now, the release next frame.
  Touch(keys.x + 5, keys.y + 5);
  Lift();
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(keys.pressed, 1);
  EXPECT_EQ(env_.stylusUp, 1);
  EXPECT_EQ(ActiveSlot(), -1);
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(ActiveSlot(), kKeyScreenSlot);
  EXPECT_EQ(LastSlot(), kKeyScreenSlot);
}

TEST_F(AppSession, SlidingOffReleasesThePressAndSlidingBackDoesNotRestoreIt) {
  ASSERT_EQ(AppInit(), 1);
  const MenuButton& b = MenuButtons()[3];
  Touch(b.x + 5, b.y + 5);
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(b.pressed, 1);
  Move(b.x + 6, b.y + 5);  // still inside
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(b.pressed, 1);
  Move(b.x + 200, b.y + 5);
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(b.pressed, 0);
  Move(b.x + 5, b.y + 5);
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(b.pressed, 0);
  Lift();
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(ActiveSlot(), -1);
  EXPECT_EQ(LastSlot(), -1);
}

TEST_F(AppSession, SlotEndsIntoARebuiltMenuWithItsButtonHighlighted) {
  ASSERT_EQ(AppInit(), 1);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(AppFrame(), 1);
  const Angle angle = LogoAngle();
  ASSERT_EQ(Tap(kKeyScreenSlot), 1);
  ASSERT_EQ(ActiveSlot(), kKeyScreenSlot);
  // The slot's first frame shows a cleared screen, whatever its start left
  // in the back buffer.
  EXPECT_TRUE(BackBufferIs(0x00001F02u));
  // The logo turned once more in the frame that started the slot, and keeps
  // its angle while the slot runs.
  EXPECT_EQ(LogoAngle(), NextLogoAngle(NextLogoAngle(angle)));
  // "Cancel" on the key screen ends the slot.
  Touch(120, 265);
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(ActiveSlot(), -1);
  EXPECT_EQ(LastSlot(), kKeyScreenSlot);
  EXPECT_EQ(MenuButtons()[kKeyScreenSlot].highlighted, 1);
  EXPECT_TRUE(BackBufferIs(0x00001F02u)) << "the menu background, not black";
  EXPECT_EQ(LogoAngle(), NextLogoAngle(NextLogoAngle(angle))) << "AppInit keeps the angle";
  // The next touch anywhere takes the highlight away.
  Touch(2, 2);
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(MenuButtons()[kKeyScreenSlot].highlighted, 0);
}

TEST_F(AppSession, ExitEndsWithoutStartingASlot) {
  ASSERT_EQ(AppInit(), 1);
  EXPECT_EQ(Tap(kExitButton), 0);
  EXPECT_EQ(ActiveSlot(), kExitButton);
}

TEST_F(AppSession, ASlotThatCannotStartEndsTheProgram) {
  // Demo 2 needs its sprite images; the empty archive has none.
  ASSERT_EQ(AppInit(), 1);
  EXPECT_EQ(Tap(2), 0);
}

TEST_F(AppSession, KeyScreenSaveMarksTheSettingsAndSwallowsStrayKeys) {
  ASSERT_EQ(AppInit(), 1);
  ASSERT_EQ(Tap(kKeyScreenSlot), 1);
  env_.lastKey = 70;  // no row waits for a key
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(env_.lastKey, 0);
  EXPECT_EQ(env_.settings.keyMap[0], 0);
  // A row touch and a key handled in the same frame: the key goes to it.
  Touch(10, 148);  // row 3
  env_.lastKey = 38;
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(env_.settings.keyMap[3], 38);
  EXPECT_EQ(env_.settings.keyMap[2], 0) << "38 moved from Up Move";
  Touch(120, 250);  // Clear All
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(env_.settings.keyMap[3], 0);
  EXPECT_EQ(env_.settings.dirty, 0);
  Touch(120, 280);  // Save & Exit
  ASSERT_EQ(AppFrame(), 1);
  EXPECT_EQ(ActiveSlot(), -1);
  EXPECT_EQ(env_.settings.dirty, 1);
}

TEST_F(AppSession, LandHeightTakesTheNearestVertex) {
  Mesh land;
  ASSERT_EQ(MeshCreate(land, 0, 4, 0, 1), 1);
  MeshSetVertex(land, 0, 0, 10, 0);
  MeshSetVertex(land, 1, 100, 20, 0);
  MeshSetVertex(land, 2, 0, 30, 100);
  MeshSetVertex(land, 3, 100, 40, 0);  // same place as vertex 1: never found
  struct Case {
    int x, z, y;
  } cases[] = {{0, 0, 10}, {49, 0, 10}, {50, 0, 10} /* tie: the first wins */,
               {51, 0, 20}, {100, 0, 20},  {10, 90, 30}, {-500, -500, 10}};
  for (const Case& c : cases) EXPECT_EQ(LandHeight(land, c.x, c.z), c.y) << c.x << "," << c.z;
  MeshFree(land);
  Mesh empty;
  ASSERT_EQ(MeshCreate(empty, 0, 0, 0, 0), 1);
  EXPECT_EQ(LandHeight(empty, 0, 0), 32768);
  MeshFree(empty);
}

}  // namespace
