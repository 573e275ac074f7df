// The menu and the key screen through the real program: what the menu draws,
// how the stylus presses, slides off and releases buttons, the highlight of
// the slot that ran last, Exit, and the key screen's settings file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "tests/programs/enginedemo/program_support.h"

namespace app_test {
namespace {

struct ButtonBox {
  int x, y;
  const char* label;
  int labelX, labelY;
};

ButtonBox Button(int i) {
  static const char* labels[17] = {"Demo 0",  "Demo 1",  "Demo 2",  "Demo 3",   "Demo 4",
                                   "Demo 5",  "Demo 6",  "Demo 7",  "Demo 8",   "Demo 9",
                                   "Demo 10", "Demo 11", "Demo 12", "Demo 13",  "Demo 14",
                                   "Cfg. Keys", "Exit"};
  ButtonBox b;
  b.x = i == 16 ? 80 : (i < 8 ? 26 : 132);
  b.y = i == 16 ? 269 : 75 + 23 * (i & 7);
  b.label = labels[i];
  b.labelX = b.x + (80 - 8 * int(std::string(labels[i]).size())) / 2;
  b.labelY = b.y + 4;
  return b;
}

// A point well inside the interior, clear of the label.
uint16_t Interior(const Shot& s, int i) { return s.at(Button(i).x + 2, Button(i).y + 2); }

bool MenuShown(const Shot& s) { return TextAt(s, "Demo 0", 42, 79, 0); }

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string TapButton(int frame, int i) {
  return std::to_string(frame) + " tap " + std::to_string(Button(i).x + 40) + " " +
         std::to_string(Button(i).y + 9) + "\n";
}

constexpr int kKeys = 15;

TEST_F(AppProgram, MenuDrawsButtonsLabelsAndLogo) {
  ASSERT_EQ(Run("", 30), 0) << errors();
  const Shot s = LastShot();
  ASSERT_TRUE(s.valid());
  for (int i = 0; i < 17; ++i) {
    const ButtonBox b = Button(i);
    SCOPED_TRACE(b.label);
    EXPECT_EQ(s.at(b.x + 2, b.y + 2), Colour(173));
    EXPECT_EQ(s.at(b.x + 77, b.y + 15), Colour(173));
    EXPECT_EQ(s.at(b.x, b.y), Colour(255));         // top-left corner keeps the light
    EXPECT_EQ(s.at(b.x + 40, b.y), Colour(255));    // top edge
    EXPECT_EQ(s.at(b.x, b.y + 9), Colour(255));     // left edge
    EXPECT_EQ(s.at(b.x + 40, b.y + 17), Colour(82));  // bottom edge
    EXPECT_EQ(s.at(b.x + 79, b.y + 9), Colour(82));   // right edge
    EXPECT_EQ(s.at(b.x + 79, b.y), Colour(82));       // later edges own the corners
    EXPECT_EQ(s.at(b.x, b.y + 17), Colour(82));
    EXPECT_EQ(s.at(b.x + 80, b.y + 9), Colour(2));    // background beside it
    EXPECT_TRUE(TextAt(s, b.label, b.labelX, b.labelY, 0));
  }
  // The logo: lit faces of colour 248 above the buttons.
  int logo = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < kWidth; ++x) logo += s.at(x, y) != Colour(2);
  EXPECT_GT(logo, 2000);
  EXPECT_LT(logo, kWidth * 70 / 2);
  ExpectGolden("menu-frame30", s);
}

TEST_F(AppProgram, SlidingOffAButtonStartsNothing) {
  // Touch Demo 0, slide off, slide back on, lift: nothing starts, and the
  // button is not pressed again by sliding back.
  const std::string script =
      "3 down 66 84\n"
      "5 move 200 30\n"
      "7 move 66 84\n"
      "9 up\n";
  ASSERT_EQ(Run(script, 14, "--shots \"" + ShotsDir().string() + "\" --every 1"), 0) << errors();
  const Shot pressed = FrameShot(4);
  EXPECT_TRUE(TextAt(pressed, "Demo 0", 43, 80, 0)) << "pressed label moves by (1, 1)";
  EXPECT_EQ(pressed.at(26 + 40, 75), Colour(82));
  EXPECT_EQ(pressed.at(26 + 40, 75 + 17), Colour(255));
  const Shot back = FrameShot(8);
  EXPECT_TRUE(TextAt(back, "Demo 0", 42, 79, 0));
  EXPECT_EQ(back.at(26 + 40, 75), Colour(255));
  const Shot last = LastShot();
  EXPECT_TRUE(MenuShown(last));
  EXPECT_EQ(Interior(last, 0), Colour(173));
}

TEST_F(AppProgram, TouchAndLiftInOneFrameStillStartTheSlot) {
  ASSERT_EQ(Run("3 down 172 245\n3 up\n", 10), 0) << errors();
  EXPECT_TRUE(TextAt(LastShot(), "Define keys :", 68, 0, 255));
}

TEST_F(AppProgram, KeyScreenShowsItsTexts) {
  ASSERT_EQ(Run(TapButton(2, kKeys) + "6 tap 10 120\n", 8), 0) << errors();
  const Shot s = LastShot();
  EXPECT_TRUE(TextAt(s, "Define keys :", 68, 0, 255));
  EXPECT_TRUE(TextAt(s, "note: avoid 'Jog dial' for mov", 0, 20, 255)) << "cut at the edge";
  EXPECT_FALSE(TextAt(s, "note: avoid 'Jog dial' for move", 0, 20, 255));
  EXPECT_TRUE(TextAt(s, "(produce impulses only)", 0, 35, 255));
  EXPECT_TRUE(TextAt(s, "Select key to define :", 0, 50, 255));
  EXPECT_TRUE(TextAt(s, "Left Move code", 0, 100, 255));
  EXPECT_TRUE(TextAt(s, " = : 37", 120, 100, 255));
  EXPECT_TRUE(TextAt(s, "Action 4 code", 0, 212, 255));
  EXPECT_TRUE(TextAt(s, " = : 196", 120, 212, 255));
  // Row 1 was touched: it and the prompt blink in colour 248.
  EXPECT_TRUE(TextAt(s, "Press a key for : Right Mode", 0, 75, 248));
  EXPECT_TRUE(TextAt(s, "Right Mode code", 0, 116, 248));
  EXPECT_TRUE(TextAt(s, "Clear All", 84, 244, 95));
  EXPECT_TRUE(TextAt(s, "Cancel", 96, 260, 95));
  EXPECT_TRUE(TextAt(s, "Save & Exit", 76, 276, 95));
  ExpectGolden("keys-row1", s);
}

TEST_F(AppProgram, SaveAndExitWritesTheSettingsAndTheNextRunLoadsThem) {
  // Row 0 gets key 65; row 2 then takes 39 away from row 1.
  const std::string script = TapButton(2, kKeys) +
                             "6 tap 10 105\n"
                             "8 key 65\n"
                             "10 tap 10 135\n"
                             "12 key 39\n"
                             "14 key 70\n"  // no row waits: swallowed
                             "16 tap 120 280\n";
  ASSERT_EQ(Run(script, 24), 0) << errors();
  EXPECT_TRUE(MenuShown(LastShot()));
  const std::vector<uint8_t> file = ReadBytes(SettingsFile());
  ASSERT_EQ(file.size(), 268u);
  EXPECT_EQ(file[0], 0) << "dirty is stored as 0";
  const std::vector<uint8_t> map(file.begin() + 1, file.begin() + 9);
  EXPECT_EQ(map, (std::vector<uint8_t>{65, 0, 39, 40, 193, 194, 195, 196}));

  ASSERT_EQ(Run(TapButton(2, kKeys), 8), 0) << errors();
  const Shot s = LastShot();
  EXPECT_TRUE(TextAt(s, " = : 65", 120, 100, 255));
  EXPECT_TRUE(TextAt(s, " = : ", 120, 116, 255));
  EXPECT_FALSE(TextAt(s, " = : 3", 120, 116, 255)) << "row 1 is unassigned";
  EXPECT_TRUE(TextAt(s, " = : 39", 120, 132, 255));
}

TEST_F(AppProgram, CancelAfterClearAllLeavesTheFileUntouched) {
  std::vector<uint8_t> saved(268, 0);
  for (int i = 0; i < 8; ++i) saved[1 + i] = uint8_t(65 + i);
  saved[100] = 0x5A;  // reserved bytes are carried along
  std::filesystem::create_directories(InstallDir());
  {
    std::ofstream out(SettingsFile(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(saved.data()), std::streamsize(saved.size()));
  }
  const std::string script = TapButton(2, kKeys) +
                             "6 tap 120 250\n"    // Clear All
                             "9 tap 120 265\n";   // Cancel
  ASSERT_EQ(Run(script, 14, "--shots \"" + ShotsDir().string() + "\" --every 1"), 0)
      << errors();
  const Shot loaded = FrameShot(6);
  EXPECT_TRUE(TextAt(loaded, " = : 65", 120, 100, 255));
  const Shot cleared = FrameShot(8);
  EXPECT_TRUE(TextAt(cleared, "Define keys :", 68, 0, 255)) << "Clear All stays on the screen";
  EXPECT_FALSE(TextAt(cleared, " = : 6", 120, 100, 255));
  EXPECT_TRUE(MenuShown(LastShot()));
  EXPECT_EQ(ReadBytes(SettingsFile()), saved);
}

TEST_F(AppProgram, TouchesOutsideTheCommandsDoNothing) {
  // Beside "Save & Exit" (x <= 70, x >= 170) and between rows and commands.
  const std::string script = TapButton(2, kKeys) +
                             "6 tap 70 280\n"
                             "8 tap 170 280\n"
                             "10 tap 120 235\n";
  ASSERT_EQ(Run(script, 14), 0) << errors();
  EXPECT_TRUE(TextAt(LastShot(), "Define keys :", 68, 0, 255));
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(AppProgram, ButtonOfTheLastSlotIsHighlightedUntilTheNextTouch) {
  const std::string script = TapButton(2, kKeys) +
                             "6 tap 120 265\n"   // Cancel: back to the menu
                             "12 tap 5 5\n";     // a touch anywhere
  ASSERT_EQ(Run(script, 16, "--shots \"" + ShotsDir().string() + "\" --every 1"), 0)
      << errors();
  const Shot menu = FrameShot(11);
  ASSERT_TRUE(MenuShown(menu));
  EXPECT_EQ(Interior(menu, kKeys), Colour(107));
  EXPECT_EQ(Interior(menu, 0), Colour(173));
  EXPECT_TRUE(TextAt(menu, "Cfg. Keys", 136, 240, 0));
  EXPECT_EQ(Interior(LastShot(), kKeys), Colour(173));
}

TEST_F(AppProgram, ExitEndsTheProgramWithStatusZero) {
  ASSERT_EQ(Run(TapButton(2, 16), 1000, "--shots \"" + ShotsDir().string() + "\" --every 100"),
            0)
      << errors();
  EXPECT_TRUE(errors().empty()) << errors();
  EXPECT_FALSE(std::filesystem::exists(ShotsDir() / "frame-00100.png"))
      << "the program ran on after Exit";
}

}  // namespace
}  // namespace app_test
