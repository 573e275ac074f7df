#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/host.h"
#include "platform/headless/recording_platform.h"

using namespace tessalo;

using namespace platform;

namespace {

struct Procedure : ::testing::Test {
  RecordingPlatform machine;
  host::HostProgram program{};
  host::Host shell{machine, program};
  alignas(4) uint8_t block[sizeof(ArmletEnv)] = {};
  ArmletEnv* env = reinterpret_cast<ArmletEnv*>(block);

  intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
    return host::WindowProcedure(&shell, nullptr, message, wParam, lParam);
  }
};

TEST_F(Procedure, EveryMessageGoesToDefWindowProcUntilTheBlockExists) {
  for (uint32_t m : {WM_SETFOCUS, WM_KILLFOCUS, WM_QUIT, WM_KEYDOWN, WM_LBUTTONDOWN}) Send(m, 65);
  EXPECT_EQ(machine.Count("DefWindowProc"), 5);
  EXPECT_EQ(shell.focus, 0);
}

TEST_F(Procedure, KeysStylusFocusAndQuit) {
  shell.env = env;
  Send(WM_KEYDOWN, 0x1241);  // only the low 8 bits count
  EXPECT_EQ(env->lastKey, 0x41);
  EXPECT_EQ(env->keyDown[0x41], 1);
  Send(WM_KEYUP, 0x41);
  EXPECT_EQ(env->keyDown[0x41], 0);
  EXPECT_EQ(env->lastKey, 0x41);

  Send(WM_LBUTTONDOWN, 1, MakePointParam(-3, 300));
  EXPECT_EQ(env->stylusDown, 1);
  EXPECT_EQ(env->stylusX, -3);  // signed 16 bits
  EXPECT_EQ(env->stylusY, 300);
  Send(WM_MOUSEMOVE, 1, MakePointParam(100, 200));
  EXPECT_EQ(env->stylusX, 100);
  EXPECT_EQ(env->stylusY, 200);
  Send(WM_LBUTTONUP, 0, MakePointParam(5, 6));
  EXPECT_EQ(env->stylusUp, 1);
  EXPECT_EQ(env->stylusX, 100) << "a lift keeps the last reported position";
  EXPECT_EQ(env->stylusY, 200);
  EXPECT_EQ(env->stylusMoved, 0) << "only the armlet sets the moved flag";

  Send(WM_KILLFOCUS);
  EXPECT_EQ(shell.focus, 0);
  Send(WM_SETFOCUS);
  EXPECT_EQ(shell.focus, 1);
  EXPECT_EQ(StatusWord(*env), 0u);
  Send(WM_QUIT);
  EXPECT_EQ(env->statusArmlet, kStatusQuit);
  EXPECT_EQ(machine.Count("DefWindowProc"), 0);
  EXPECT_EQ(Send(0x000F), 0);  // any other message
  EXPECT_EQ(machine.Count("DefWindowProc"), 1);
}

TEST_F(Procedure, F21IsIgnoredOnPressButClearedOnRelease) {
  shell.env = env;
  Send(WM_KEYDOWN, 37);
  env->keyDown[VK_F21] = 1;
  Send(WM_KEYDOWN, VK_F21);
  EXPECT_EQ(env->lastKey, 37);
  EXPECT_EQ(env->keyDown[VK_F21], 1);
  Send(WM_KEYUP, VK_F21);
  EXPECT_EQ(env->keyDown[VK_F21], 0);
  // A fresh press of F21 leaves keyDown alone too.
  Send(WM_KEYDOWN, VK_F21);
  EXPECT_EQ(env->keyDown[VK_F21], 0);
}

}  // namespace
