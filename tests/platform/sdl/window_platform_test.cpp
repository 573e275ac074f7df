// The SDL2 window backend on a real (virtual) display: a 240 x 320 picture
// at the chosen scale, upright in every frame-buffer layout, and the key map.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/machine/frame_layout.h"
#include "platform/sdl/sdl_platform.h"
#include "tests/platform/sdl/x_screen.h"

using namespace platform;

namespace {

// A window procedure for tests that look only at the pixels.
intptr_t Ignore(void*, Window, uint32_t, uintptr_t, intptr_t) { return 0; }

// A window machine's configuration with a device folder of its own.
MachineConfig WindowConfig(const std::string& tag, int scale) {
  // The tag and the process id keep the folders of different tests and of parallel runs apart.
  MachineConfig config;
  config.root = (std::filesystem::path(testing::TempDir()) /
                 ("window_" + tag + "_" + std::to_string(getpid())))
                    .string();
  std::filesystem::create_directories(config.root);
  config.scale = scale;
  return config;
}

TEST(WindowBackend, KeyMap) {
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_LEFT), 37);
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_UP), 38);
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_RIGHT), 39);
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_DOWN), 40);
  // F1 to F4 map to 0xC1 to 0xC4, which show up as 193 to 196 in messages and input scripts. F5
  // marks the end of that range.
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_F1), 0xC1);
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_F4), 0xC4);
  // SDL's letter keycodes are the lower-case characters, so SDLK_a is 97, while the device code is
  // the capital, 65.
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_a), 'A');
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_z), 'Z');
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_0), '0');
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_9), '9');
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_RETURN), 13);
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_ESCAPE), 0) << "Escape is the leaving tap, not a key";
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_SPACE), 32);
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_F12), 0) << "F12 takes a shot and is not passed on";
  EXPECT_EQ(SdlPlatform::VirtualKey(SDLK_F5), 0);
}

TEST(WindowBackend, ControllerMap) {
  // Buttons share the keyboard's codes: A, B, X and Y act as F1 to F4, and Start as Return. A code
  // of 0 means that the button gives no key.
  const std::pair<SDL_GameControllerButton, int> cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 37}, {SDL_CONTROLLER_BUTTON_DPAD_UP, 38},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 39}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 40},
      {SDL_CONTROLLER_BUTTON_A, 0xC1}, {SDL_CONTROLLER_BUTTON_B, 0xC2},
      {SDL_CONTROLLER_BUTTON_X, 0xC3}, {SDL_CONTROLLER_BUTTON_Y, 0xC4},
      {SDL_CONTROLLER_BUTTON_START, 13}, {SDL_CONTROLLER_BUTTON_BACK, 0},
      {SDL_CONTROLLER_BUTTON_GUIDE, 0}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0}};
  for (const auto& [button, code] : cases) EXPECT_EQ(SdlPlatform::ControllerKey(button), code);
}

TEST(WindowBackend, ScaleFitsTheUsableAreaAndTheLetterboxIsCentred) {
  // The result is the largest whole scale, up to the one asked for, at which 240 x 320 fits. For
  // 1920 x 1080 the width allows 8 and the height 3, so 16 comes down to 3.
  EXPECT_EQ(SdlPlatform::FittingScale(3, {0, 0, 1024, 768}), 2) << "960 rows do not fit 768";
  EXPECT_EQ(SdlPlatform::FittingScale(2, {0, 0, 1024, 768}), 2);
  EXPECT_EQ(SdlPlatform::FittingScale(16, {0, 0, 1920, 1080}), 3);
  EXPECT_EQ(SdlPlatform::FittingScale(4, {0, 0, 200, 200}), 1) << "never below 1";
  // 1024 / 240 gives 4 and 768 / 320 gives 2, so the picture is 480 x 640. The margins are (1024 -
  // 480) / 2 = 272 and (768 - 640) / 2 = 64.
  const SDL_Rect box = SdlPlatform::Letterbox(1024, 768);
  EXPECT_EQ(box.x, 272);
  EXPECT_EQ(box.y, 64);
  EXPECT_EQ(box.w, 480);
  EXPECT_EQ(box.h, 640);
  const SDL_Rect exact = SdlPlatform::Letterbox(240, 320);
  EXPECT_EQ(exact.x, 0);
  EXPECT_EQ(exact.w, 240);
}

TEST(WindowBackend, ShowsTheUprightPictureAtTheChosenScale) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == 0) GTEST_SKIP() << "no display";
  // Each corner gets a colour of its own, so a picture that is mirrored or turned in one of the
  // layouts fails at least one of the samples below.
  std::vector<uint16_t> pattern(kScreenPixels);
  // Four quadrants of distinct colours and a white top-left pixel block.
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      pattern[y * kScreenWidth + x] =
          x < 120 ? (y < 160 ? 0xF800 : 0x07E0) : (y < 160 ? 0x001F : 0xFFE0);
  for (int mode = 0; mode < 3; ++mode) {
    MachineConfig config = WindowConfig("mode" + std::to_string(mode), 3);
    config.displayMode = mode;
    std::string note;
    auto machine = CreateMachinePlatform(config, Backend::kWindow, note);
    ASSERT_NE(machine, nullptr) << note;
    // The static_cast below does not check the type, so a machine that fell back to running
    // headless must stop the test here.
    ASSERT_FALSE(machine->headless()) << note;
    auto& p = static_cast<SdlPlatform&>(*machine);
    ASSERT_TRUE(p.RegisterClass({3, Ignore, nullptr, u"Tessalo Demo"}));
    ASSERT_NE(p.CreateWindowEx(0, u"Tessalo Demo", u"Tessalo Demo", 0, 0, 0, 240, 320), nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(p.sdlWindow(), &w, &h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 960);
    ASSERT_TRUE(p.GXOpenDisplay(nullptr, GX_FULLSCREEN));
    p.BeforeArmletCall();
    // Mode 2 draws into the persistent frame buffer and so has no GXEndDraw; there AfterArmletCall
    // is the last step before the picture is read. The other modes draw between GXBeginDraw and
    // GXEndDraw.
    uint8_t* f = static_cast<uint8_t*>(mode == 2 ? p.GXPersistentFrameBuffer() : p.GXBeginDraw());
    ASSERT_NE(f, nullptr);
    WriteUpright(mode, pattern.data(), f);
    if (mode != 2) p.GXEndDraw();
    p.AfterArmletCall();
    std::vector<uint32_t> pixels;
    SDL_Rect picture{};
    // Fills pixels with the picture alone, in rows of picture.w, and picture with its place in the
    // window. Sample coordinates therefore count from the picture's corner, not the window's.
    ASSERT_TRUE(p.ReadWindow(pixels, picture));
    EXPECT_EQ(picture.x, 0);
    EXPECT_EQ(picture.y, 0);
    ASSERT_EQ(picture.w, 720);
    ASSERT_EQ(picture.h, 960);
    // Compare the RGB565 bits only: SDL may widen 5/6-bit channels without replication.
    auto at = [&](int x, int y) { return pixels[y * picture.w + x] & 0xF8FCF8; };
    EXPECT_EQ(at(10, 10), 0xF80000u) << mode;     // top left: red
    EXPECT_EQ(at(710, 10), 0x0000F8u) << mode;    // top right: blue
    EXPECT_EQ(at(10, 950), 0x00FC00u) << mode;    // bottom left: green
    EXPECT_EQ(at(710, 950), 0xF8FC00u) << mode;   // bottom right: yellow
    // At scale 3 screen pixel 119 covers window columns 357 to 359, and row 159 covers rows 477 to
    // 479.
    EXPECT_EQ(at(359, 479), 0xF80000u) << mode;   // last red screen pixel (119, 159) ...
    EXPECT_EQ(at(360, 479), 0x0000F8u) << mode;   // ... three window pixels wide
    if (mode == 0) {
      // Resized to 800 x 700 the picture shows at scale 2, centred.
      SDL_SetWindowSize(p.sdlWindow(), 800, 700);
      // Let the window system's answer arrive and the renderer follow it.
      for (int i = 0; i < 30; ++i) {
        Message m{};
        // The messages are dropped, as only the polling matters here: 30 rounds of 10 ms give the
        // resize about 300 ms to take effect.
        while (p.PeekMessage(m, PM_REMOVE)) {}
        SDL_Delay(10);
      }
      // The lambda holds pixels and picture by reference, so it reads the new picture after this
      // call.
      ASSERT_TRUE(p.ReadWindow(pixels, picture));
      // 800 / 240 gives 3 but 700 / 320 gives 2, so the picture is 480 x 640 with margins of (800
      // - 480) / 2 = 160 and (700 - 640) / 2 = 30.
      EXPECT_EQ(picture.x, 160);
      EXPECT_EQ(picture.y, 30);
      ASSERT_EQ(picture.w, 480);
      ASSERT_EQ(picture.h, 640);
      EXPECT_EQ(at(0, 0), 0xF80000u);
      EXPECT_EQ(at(239, 319), 0xF80000u);         // screen pixel (119, 159), two pixels wide
      EXPECT_EQ(at(240, 319), 0x0000F8u);
      EXPECT_EQ(at(479, 639), 0xF8FC00u);
    }
    p.GXCloseDisplay();
  }
}

}  // namespace

namespace {

// The messages in order of arrival, each as the text "message wParam lParam" in decimal, so a
// whole sequence can be compared and printed at once.
struct Seen {
  std::vector<std::string> messages;
};

// The context is the pointer handed to RegisterClass, which must be a Seen wherever this procedure
// is registered.
intptr_t Collect(void* context, Window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  static_cast<Seen*>(context)->messages.push_back(std::to_string(message) + " " +
                                                  std::to_string(wParam) + " " +
                                                  std::to_string(lParam));
  return 0;
}

TEST(WindowBackend, DesktopEventsBecomeDeviceMessages) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == 0) GTEST_SKIP() << "no display";
  MachineConfig config = WindowConfig("events", 3);
  // This folder is not created here: listing it further down throws unless taking the shot has
  // made it.
  config.screenshotDir = config.root + "/pictures";
  std::string note;
  auto machine = CreateMachinePlatform(config, Backend::kWindow, note);
  ASSERT_NE(machine, nullptr) << note;
  auto& p = static_cast<SdlPlatform&>(*machine);
  Seen seen;
  ASSERT_TRUE(p.RegisterClass({3, Collect, &seen, u"Tessalo Demo"}));
  ASSERT_NE(p.CreateWindowEx(0, u"Tessalo Demo", u"Tessalo Demo", 0, 0, 0, 240, 320), nullptr);
  ASSERT_TRUE(p.GXOpenDisplay(nullptr, GX_FULLSCREEN));
  p.BeforeArmletCall();
  p.GXBeginDraw();
  p.GXEndDraw();
  p.AfterArmletCall();  // a picture for the F12 shot
  Message m{};
  while (p.PeekMessage(m, PM_REMOVE)) {}  // whatever the window system said first
  // Cleared after the queue is drained, so the record starts with the first event pushed below.
  seen.messages.clear();

  const Uint32 id = SDL_GetWindowID(p.sdlWindow());
  // SDL copies the event into its queue, so the callers' local variables may go out of scope.
  auto push = [&](SDL_Event e) { SDL_PushEvent(&e); };
  auto key = [&](Uint32 type, SDL_Keycode code, Uint8 repeat = 0, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    push(e);
  };
  auto button = [&](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    push(e);
  };
  auto motion = [&](int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
  };
  motion(30, 30);                        // no stylus down: no message
  button(SDL_MOUSEBUTTONDOWN, 199, 253);  // window pixels at scale 3 -> (66, 84)
  motion(2000, -50);                     // a drag off the window is clamped
  button(SDL_MOUSEBUTTONUP, 199, 253);
  key(SDL_KEYDOWN, SDLK_F1);
  key(SDL_KEYDOWN, SDLK_F1, 1);          // auto-repeat: dropped
  key(SDL_KEYUP, SDLK_F1);
  key(SDL_KEYDOWN, SDLK_F12);            // a shot, not a key
  key(SDL_KEYUP, SDLK_F12);
  key(SDL_KEYDOWN, SDLK_ESCAPE);         // the leaving tap
  key(SDL_KEYUP, SDLK_ESCAPE);
  key(SDL_KEYDOWN, SDLK_x);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  // Capture starts before the loop, because the shot is taken and reported while the queued events
  // are being handled.
  testing::internal::CaptureStderr();
  while (p.PeekMessage(m, PM_REMOVE)) p.DispatchMessage(m);
  const std::string err = testing::internal::GetCapturedStderr();
  // The stylus press, drag and release arrive as 513, 512 and 514, with y in the upper 16 bits of
  // lParam and x in the lower. The point (199, 253) divided by 3 is (66, 84), and the drag to
  // (2000, -50) is clamped to (239, 0). Keys arrive as 256 and 257, the release with bit 30 set as
  // well. Escape becomes a press and a release at the leaving point, F12 leaves no entry, and
  // quitting is the closing 18.
  const std::vector<std::string> expected = {
      "513 1 " + std::to_string(84 << 16 | 66),
      "512 1 " + std::to_string(0 << 16 | 239),
      "514 0 " + std::to_string(84 << 16 | 66),
      "256 193 1",
      "257 193 " + std::to_string((1 << 30) | 1),
      "513 1 " + std::to_string(kLeaveY << 16 | kLeaveX),
      "514 0 " + std::to_string(kLeaveY << 16 | kLeaveX),
      "256 88 1",
      "18 0 0",
  };
  EXPECT_EQ(seen.messages, expected);
  // F12: a new date-and-time name in the pictures folder, said on stderr.
  std::vector<std::filesystem::path> shots;
  for (const auto& entry : std::filesystem::directory_iterator(config.screenshotDir))
    shots.push_back(entry.path());
  ASSERT_EQ(shots.size(), 1u);
  const std::string name = shots[0].filename().string();
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(name.rfind("Tessalo-20", 0), 0u) << name;
  EXPECT_NE(err.find("screenshot saved as " + shots[0].string()), std::string::npos) << err;
}

}  // namespace

// ---- Full screen without a window manager ----

namespace {

// Lets the X server and SDL settle: events pumped, the picture presented.
void Settle(SdlPlatform& p) {
  // Twenty rounds with a 10 ms pause take at least 200 ms. ReadWindow is called for its effect,
  // not its result. Messages are dispatched on the way, so a test that records them has to clear
  // its list before the part it wants to check.
  for (int i = 0; i < 20; ++i) {
    Message m{};
    while (p.PeekMessage(m, PM_REMOVE)) p.DispatchMessage(m);
    std::vector<uint32_t> pixels;
    SDL_Rect picture;
    p.ReadWindow(pixels, picture);
    SDL_Delay(10);
  }
}

// The bounding box of the pattern's red quadrant on the screen.
SDL_Rect RedBox(const std::vector<uint32_t>& screen, int width, int height) {
  // The box starts inside out, so the first red pixel sets all four edges. Without any red the
  // width and height come out negative and the callers' checks fail. Any other pure red on the
  // screen would widen the box.
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (screen[static_cast<size_t>(y) * width + x] == 0xF80000u) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  // x1 and y1 are the last red column and row, hence the + 1.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST(WindowBackend, FullScreenAndBackWithoutAWindowManager) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == 0) GTEST_SKIP() << "no display";
  const MachineConfig config = WindowConfig("full", 2);
  std::string note;
  auto machine = CreateMachinePlatform(config, Backend::kWindow, note);
  ASSERT_NE(machine, nullptr) << note;
  auto& p = static_cast<SdlPlatform&>(*machine);
  Seen seen;
  ASSERT_TRUE(p.RegisterClass({3, Collect, &seen, u"Tessalo Demo"}));
  ASSERT_NE(p.CreateWindowEx(0, u"Tessalo Demo", u"Tessalo Demo", 0, 0, 0, 240, 320), nullptr);
  ASSERT_TRUE(p.GXOpenDisplay(nullptr, GX_FULLSCREEN));
  p.BeforeArmletCall();
  uint8_t* f = static_cast<uint8_t*>(p.GXBeginDraw());
  std::vector<uint16_t> pattern(kScreenPixels, 0x001F);  // blue, with a red button at (40..79, 100..119)
  for (int y = 100; y < 120; ++y)
    for (int x = 40; x < 80; ++x) pattern[y * kScreenWidth + x] = 0xF800;
  // Layout 0 has to agree with the machine's display mode, which this configuration leaves at its
  // default.
  WriteUpright(0, pattern.data(), f);
  p.GXEndDraw();
  p.AfterArmletCall();
  Settle(p);

  int w = 0, h = 0;
  // Sets w and h to the size of the whole screen, not of the window. Both the window and whatever
  // lies around it are in the shot.
  const std::vector<uint32_t> before = test::ScreenShot(w, h);
  ASSERT_FALSE(before.empty());
  const SDL_Rect windowed = RedBox(before, w, h);
  EXPECT_EQ(windowed.w, 80) << "the button at scale 2";
  EXPECT_EQ(windowed.h, 40);

  p.ToggleFullscreen();
  Settle(p);
  const std::vector<uint32_t> full = test::ScreenShot(w, h);
  // The whole screen is the window: the picture at the largest scale that
  // fits, centred, and nothing of it cut off.
  const SDL_Rect box = SdlPlatform::Letterbox(w, h);
  // On a 1024 x 768 screen the box is 480 x 640 at (272, 64), so the scale is 2 and the button's
  // corner is expected at 272 + 80 = 352 and 64 + 200 = 264.
  const int scale = box.w / kScreenWidth;
  const SDL_Rect red = RedBox(full, w, h);
  EXPECT_EQ(red.x, box.x + 40 * scale);
  EXPECT_EQ(red.y, box.y + 100 * scale);
  EXPECT_EQ(red.w, 40 * scale);
  EXPECT_EQ(red.h, 20 * scale);
  EXPECT_EQ(full[static_cast<size_t>(box.y + box.h - 1) * w + box.x + box.w - 1], 0x0000F8u)
      << "the last picture pixel is on the screen";

  p.ToggleFullscreen();
  Settle(p);
  const std::vector<uint32_t> after = test::ScreenShot(w, h);
  // All of the screen is compared, so the window must return to its old place and size, not just
  // show the same picture.
  EXPECT_TRUE(after == before) << "back in the window, the screen looks as before";

  // A click on the button drawn lands on the button: the window's place on
  // the screen, then window coordinates as SDL reports them.
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(p.sdlWindow(), &wx, &wy);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = SDL_GetWindowID(p.sdlWindow());
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  // The box is in screen coordinates and the event in window coordinates, so the window's position
  // is subtracted. The button's centre lies at (80 + 40, 200 + 20) = (120, 220) in the window,
  // which at scale 2 is the point (60, 110) expected below.
  e.button.x = windowed.x + windowed.w / 2 - wx;
  e.button.y = windowed.y + windowed.h / 2 - wy;
  SDL_PushEvent(&e);
  // The settling above may have recorded messages of its own. The pushed event is still queued, so
  // clearing here does not lose it.
  seen.messages.clear();
  Settle(p);  // SDL may end a poll early once after earlier polls
  ASSERT_FALSE(seen.messages.empty());
  // Only the last message is compared, since the window system may add others before it.
  EXPECT_EQ(seen.messages.back(), "513 1 " + std::to_string(110 << 16 | 60));
  p.GXCloseDisplay();
}

}  // namespace
