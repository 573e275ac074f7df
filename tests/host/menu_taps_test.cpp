// The demo's --run-demo taps against the menu's own buttons: the table the
// demo gives the host (its identity's tap points) is checked to land each
// tap inside its button (and no other) as the running menu lays them out,
// and a tap there to pick that button in the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/app.h"
#include "demo/identity.h"
#include "host/command_line.h"
#include "host/identity.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

// One menu frame with the stylus event the host's script delivers.
void MenuFrameWith(ArmletEnv& env, int x, int y, bool down) {
  env.stylusX = int16_t(x);
  env.stylusY = int16_t(y);
  (down ? env.stylusDown : env.stylusUp) = 1;
  AppFrame();
}

TEST(MenuTaps, EveryRunDemoTapLandsInsideItsOwnButton) {
  ArmletSandbox sandbox;
  ASSERT_EQ(sandbox.Start({}), 1);
  ASSERT_EQ(AppInit(), 1);
  const MenuButton* buttons = MenuButtons();
  ASSERT_EQ(kAppIdentity.runDemoTapCount, kButtonCount);
  for (int n = 0; n < kButtonCount; ++n) {
    const int x = kAppIdentity.runDemoTaps[n].x, y = kAppIdentity.runDemoTaps[n].y;
    SCOPED_TRACE(testing::Message() << "button " << n << " tapped at " << x << ", " << y);
    for (int i = 0; i < kButtonCount; ++i) EXPECT_EQ(ButtonHit(buttons[i], x, y), i == n ? 1 : 0);
  }
  AppShutdown();
}

TEST(MenuTaps, TheMenuPicksTheButtonThatRunDemoNames) {
  ArmletSandbox sandbox;
  for (int n = 0; n < kButtonCount; ++n) {
    SCOPED_TRACE(testing::Message() << "--run-demo " << n);
    const std::string number = std::to_string(n);
    const char* argv[] = {"enginedemo", "--headless", "--run-demo", number.c_str()};
    host::Identity demo;
    std::string error;
    ASSERT_TRUE(host::ResolveIdentity(kAppIdentity, "enginedemo", demo, error)) << error;
    host::CommandLine line;
    line.runDemoTaps = demo.runDemoTaps;
    ASSERT_TRUE(host::ParseCommandLine(4, argv, "device", line, error)) << error;
    // The option becomes a touch on the second call and a lift on the third.
    const std::vector<platform::ScriptEvent>& script = line.desktop.script;
    ASSERT_EQ(script.size(), 2u);
    EXPECT_EQ(script[0].kind, platform::ScriptEvent::kDown);
    EXPECT_EQ(script[0].frame, 1u);
    EXPECT_EQ(script[1].kind, platform::ScriptEvent::kUp);
    EXPECT_EQ(script[1].frame, 2u);
    EXPECT_EQ(script[0].a, script[1].a);
    EXPECT_EQ(script[0].b, script[1].b);

    // A fresh application in its menu sees them as a tap on button n.
    ASSERT_EQ(sandbox.Start({}), 1);
    ASSERT_EQ(AppInit(), 1);
    MenuFrameWith(sandbox.Env(), script[0].a, script[0].b, true);
    EXPECT_EQ(LastSlot(), -1);
    MenuFrameWith(sandbox.Env(), script[1].a, script[1].b, false);
    EXPECT_EQ(LastSlot(), n);
    AppShutdown();
  }
}

}  // namespace
