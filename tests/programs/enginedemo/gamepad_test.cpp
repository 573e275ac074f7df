// A game controller drives the application in a real window: SDL's virtual
// joystick (no device needed) is plugged in while enginedemo's shell runs,
// its d-pad changes the mode of the knot demo the menu started, and the
// picture shows the new mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "demo/identity.h"
#include "host/command_line.h"
#include "host/host.h"
#include "host/linked_armlet.h"
#include "platform/sdl/sdl_platform.h"
#include "tests/programs/enginedemo/program_support.h"

using namespace tessalo;

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A run in WORK_DIR/NAME on its own copy of the device folder, recorded,
// its script tapping the knot demo's button.
MachineConfig KnotDemoRun(const std::string& name, fs::path& work) {
  work = fs::path(WORK_DIR) / name;
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(DEVICE_DIR, work / "device", fs::copy_options::recursive);
  fs::remove(work / "device" / "instance.lock");
  MachineConfig config;
  config.root = (work / "device").string();
  config.recordPath = (work / "record.txt").string();
  const int x = tessalo::kMenuButtonCentres.at[10].x, y = tessalo::kMenuButtonCentres.at[10].y;
  config.script = {{1, ScriptEvent::kDown, x, y}, {2, ScriptEvent::kUp, x, y}};
  return config;
}

std::string ReadRecord(const fs::path& work) {
  std::ifstream in(work / "record.txt");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Gamepad, DpadChangesTheModeOfTheDemoTheMenuStarted) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == 0) GTEST_SKIP() << "no display";
  fs::path work;
  MachineConfig config = KnotDemoRun("gamepad", work);
  config.shotPath = (work / "last.png").string();
  config.frames = 70;
  config.uncapped = true;
  std::string note;
  auto machine = CreateMachinePlatform(config, Backend::kWindow, note);
  ASSERT_NE(machine, nullptr) << note;
  std::string error;
  ASSERT_TRUE(machine->Start(error)) << error;

  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(index)) << "the virtual pad has a controller mapping";
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();

  host::Host shell(*machine, host::kLinkedArmletProgram);
  ASSERT_TRUE(host::HostOpen(shell));
  // The d-pad at call 45, the left stick up at call 60 (held a while,
  // wobbling inside its travel and into the band between press and release
  // without letting go), released at 64.
  struct Move {
    uint32_t call;
    bool button;
    int value;
  } moves[] = {{45, true, 1}, {48, true, 0}, {60, false, -30000}, {61, false, -20000},
               {62, false, -10000}, {63, false, -20000}, {64, false, -1000}};
  size_t next = 0;
  for (int step = 0; step < 100000; ++step) {
    if (next < std::size(moves) && machine->calls() >= moves[next].call) {
      if (moves[next].button)
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, moves[next].value);
      else
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, moves[next].value);
      ++next;
    }
    if (host::HostStep(shell) == host::StepResult::kEnded) break;
  }
  host::HostFinish(shell);
  EXPECT_EQ(host::ExitStatus(shell), 0);
  ASSERT_TRUE(machine->Finish());
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);

  EXPECT_EQ(machine->calls(), 70u) << "every frame ran";
  const app_test::Shot shot = app_test::ReadShot(work / "last.png");
  ASSERT_TRUE(shot.valid());
  EXPECT_TRUE(app_test::TextAt(shot, "Wireframe Mode", 0, 15)) << "the mode changed twice";
  // One press, one key message each way, recorded as the keyboard's would be.
  const std::string text = ReadRecord(work);
  size_t downs = 0, pos = 0;
  while ((pos = text.find(" keydown 38\n", pos)) != std::string::npos) ++downs, ++pos;
  EXPECT_EQ(downs, 2u) << "the release band holds the stick's press\n" << text;
  EXPECT_NE(text.find(" keyup 38\n"), std::string::npos) << text;
}

// The gamepad alone reaches everything: Back leaves the demo for the menu,
// the right stick moves the pointer, and the right shoulder button taps
// there (on Exit, ending the program); all recorded as the taps they are.
TEST(Gamepad, BackLeavesTheDemoAndTheShoulderTapsAtThePointer) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == 0) GTEST_SKIP() << "no display";
  fs::path work;
  MachineConfig config = KnotDemoRun("gamepad-pointer", work);
  config.frames = 3000;  // a limit; Exit ends it long before
  std::string note;
  auto machine = CreateMachinePlatform(config, Backend::kWindow, note);
  ASSERT_NE(machine, nullptr) << note;
  std::string error;
  ASSERT_TRUE(machine->Start(error)) << error;
  auto& window = static_cast<SdlPlatform&>(*machine);
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();

  host::Host shell(*machine, host::kLinkedArmletProgram);
  ASSERT_TRUE(host::HostOpen(shell));
  // Back at call 20 (released at 23); the stick down from call 30 until the pointer reaches
  // Exit's row; then the shoulder pressed and released.
  bool backPressed = false, backDone = false, stickDone = false, pressed = false, released = false;
  uint32_t pressedAt = 0;
  for (int step = 0; step < 100000; ++step) {
    const uint32_t calls = machine->calls();
    if (!backPressed && calls >= 20) {
      SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_BACK, 1);
      backPressed = true;
    }
    if (backPressed && !backDone && calls >= 23) {
      SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_BACK, 0);
      backDone = true;
    }
    if (backDone && !stickDone && calls >= 30)
      SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY,
                                 window.pointerY() < 276 ? 32767 : 0);
    if (backDone && !stickDone && window.pointerY() >= 276) {
      SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 0);
      stickDone = true;
    }
    if (stickDone && !pressed && window.pointerY() >= 276) {
      SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
      pressed = true;
      pressedAt = calls;
    }
    if (pressed && !released && calls >= pressedAt + 3) {
      SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0);
      released = true;
    }
    if (host::HostStep(shell) == host::StepResult::kEnded) break;
  }
  host::HostFinish(shell);
  EXPECT_EQ(host::ExitStatus(shell), 0);
  ASSERT_TRUE(machine->Finish());
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  EXPECT_TRUE(released) << "the pointer never reached Exit";
  EXPECT_TRUE(window.pointerShown());
  EXPECT_LT(machine->calls(), 3000u) << "Exit ended the program";
  const std::string text = ReadRecord(work);
  EXPECT_NE(text.find(" down 120 272\n"), std::string::npos) << "Back as the leaving tap\n" << text;
  const std::string atPointer = " down 120 " + std::to_string(window.pointerY()) + "\n";
  EXPECT_NE(text.find(atPointer), std::string::npos) << "the shoulder at the pointer\n" << text;
  EXPECT_EQ(text.find(" quit\n"), std::string::npos) << "left from the menu, not quit\n" << text;
}

}  // namespace
