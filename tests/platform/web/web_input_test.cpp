// The web backend's input mapping: key codes, the stylus point on a scaled
// canvas, and the gamepad as key presses.
#include "platform/web/web_input.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

using namespace platform;

namespace {

TEST(WebInput, KeyTableFollowsTheWindowBackend) {
  const struct {
    const char* code;
    uint8_t key;
  } cases[] = {
      {"KeyA", 'A'},        {"KeyZ", 'Z'},         {"Digit0", '0'},      {"Digit9", '9'},
      {"ArrowLeft", 37},    {"ArrowUp", 38},       {"ArrowRight", 39},   {"ArrowDown", 40},
      {"F1", 0xC1},         {"F4", 0xC4},          {"Enter", 13},        {"NumpadEnter", 13},
      {"Escape", 27},       {"Space", 32},         {"F5", 0},            {"F12", 0},
      {"Key", 0},           {"Keya", 0},           {"KeyAB", 0},         {"Digit", 0},
      {"Numpad1", 0},       {"ShiftLeft", 0},      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(WebVirtualKey(c.code), c.key) << c.code;
  EXPECT_EQ(WebVirtualKey(nullptr), 0);
}

TEST(WebInput, StylusPointIsInBackBufferPixelsAndClamped) {
  const struct {
    double x, y, width, height;
    int outX, outY;
  } cases[] = {
      {0, 0, 720, 960, 0, 0},           // scale 3: the top left pixel
      {2.9, 2.9, 720, 960, 0, 0},       // still inside it
      {3, 6, 720, 960, 1, 2},
      {719.5, 959.5, 720, 960, 239, 319},
      {360, 480, 720, 960, 120, 160},   // the centre
      {-15, 2000, 720, 960, 0, 319},    // a drag off the canvas
      {800, -1, 720, 960, 239, 0},
      {120, 160, 240, 320, 120, 160},   // scale 1
      {10, 10, 0, 0, 0, 0},             // a canvas not laid out yet
  };
  for (const auto& c : cases) {
    int x = -1, y = -1;
    WebStylusPoint(c.x, c.y, c.width, c.height, x, y);
    EXPECT_EQ(x, c.outX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.outY) << c.x << "," << c.y;
  }
}

TEST(WebInput, GamepadPressesAreOneMessageEachAndReleasedWhenThePadGoes) {
  GamepadKeys pad;
  auto pressed = [](std::initializer_list<int> which) {
    std::vector<bool> b(17, false);
    for (int i : which) b[i] = true;
    return b;
  };
  const std::vector<double> centred = {0, 0, 0, 0};
  auto first = pad.Update(pressed({0, 9, 15}), centred);  // A, Start, d-pad right
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].code, VK_RETURN);
  EXPECT_EQ(first[1].code, VK_RIGHT);
  EXPECT_EQ(first[2].code, VK_HARDWARE1);
  for (const auto& c : first) EXPECT_TRUE(c.down);
  EXPECT_TRUE(pad.Update(pressed({0, 9, 15}), centred).empty());  // held: no repeat

  // The stick beyond half way is the d-pad; the d-pad and stick together are one key.
  auto stick = pad.Update(pressed({0, 9, 15}), {0.9, -0.6, 0, 0});
  ASSERT_EQ(stick.size(), 1u);
  EXPECT_EQ(stick[0].code, VK_UP);
  EXPECT_TRUE(stick[0].down);
  EXPECT_TRUE(pad.Update(pressed({0, 9, 15}), {0.4, -0.6, 0, 0}).empty());

  // Up stays held (now by the d-pad): no message for it.
  auto other = pad.Update(pressed({1, 2, 3, 8, 12, 13, 14}), centred);
  std::vector<std::pair<int, bool>> got;
  for (const auto& c : other) got.push_back({c.code, c.down});
  const std::vector<std::pair<int, bool>> want = {
      {VK_RETURN, false}, {VK_ESCAPE, true}, {VK_LEFT, true}, {VK_RIGHT, false},
      {VK_DOWN, true},    {0xC1, false},     {0xC2, true},    {0xC3, true},
      {0xC4, true}};
  EXPECT_EQ(got, want);

  // Unplugged: every key it held goes up.
  auto gone = pad.Update({}, {});
  EXPECT_EQ(gone.size(), 7u);
  for (const auto& c : gone) EXPECT_FALSE(c.down);
  EXPECT_TRUE(pad.Update({}, {}).empty());
}

}  // namespace
