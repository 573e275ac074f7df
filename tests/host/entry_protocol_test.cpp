// The armlet entry as the host sees it: ArmletMain on a block built by the
// host's own data load, driven by the host's frame protocol.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "host/linked_armlet.h"
#include "host_fixture.h"

using namespace tessalo;

using namespace platform;

namespace {

TEST(ArmletEnvLayout, EveryOffsetOfTheTable) {
  struct Field {
    const char* name;
    size_t offset, expected;
  };
  const Field fields[] = {
      {"firstCall", offsetof(ArmletEnv, firstCall), 0},
      {"displayMode", offsetof(ArmletEnv, displayMode), 2},
      {"armletImage", offsetof(ArmletEnv, armletImage), 4},
      {"workMemory", offsetof(ArmletEnv, workMemory), 8},
      {"frameBuffer", offsetof(ArmletEnv, frameBuffer), 12},
      {"pakData", offsetof(ArmletEnv, pakData), 16},
      {"pakSize", offsetof(ArmletEnv, pakSize), 20},
      {"tickNow", offsetof(ArmletEnv, tickNow), 24},
      {"tickPrev", offsetof(ArmletEnv, tickPrev), 32},
      {"hostWord36", offsetof(ArmletEnv, hostWord36), 36},
      {"frameMs", offsetof(ArmletEnv, frameMs), 40},
      {"stylusLast", offsetof(ArmletEnv, stylusLast), 52},
      {"settings", offsetof(ArmletEnv, settings), 80},
      {"keyMap", offsetof(ArmletEnv, settings.keyMap), 81},
      {"reserved settings", offsetof(ArmletEnv, settings.reserved), 89},
      {"lastKey", offsetof(ArmletEnv, lastKey), 348},
      {"keyDown", offsetof(ArmletEnv, keyDown), 352},
      {"stylusDown", offsetof(ArmletEnv, stylusDown), 608},
      {"stylusUp", offsetof(ArmletEnv, stylusUp), 609},
      {"stylusMoved", offsetof(ArmletEnv, stylusMoved), 610},
      {"stylusX", offsetof(ArmletEnv, stylusX), 612},
      {"stylusY", offsetof(ArmletEnv, stylusY), 614},
      {"statusArmlet", offsetof(ArmletEnv, statusArmlet), 616},
      {"statusMalloc", offsetof(ArmletEnv, statusMalloc), 617},
      {"statusFiles", offsetof(ArmletEnv, statusFiles), 618},
      {"statusSortz", offsetof(ArmletEnv, statusSortz), 619},
  };
  for (const Field& f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
  EXPECT_EQ(sizeof(ArmletEnv), 632u);
  EXPECT_EQ(sizeof(Settings), 268u);
  EXPECT_EQ(alignof(ArmletEnv), 4u);
}

TEST(ArmletEnvLayout, StatusAndStylusWordsAreLittleEndian) {
  ArmletEnv env{};
  env.statusSortz = 1;
  env.statusArmlet = 13;
  uint32_t word = 0;
  std::memcpy(&word, reinterpret_cast<uint8_t*>(&env) + 616, 4);
  EXPECT_EQ(StatusWord(env), word);
  EXPECT_EQ(StatusWord(env), 13u | 1u << 24);
  env.stylusX = -1;
  env.stylusY = 2;
  std::memcpy(&word, reinterpret_cast<uint8_t*>(&env) + 612, 4);
  EXPECT_EQ(StylusWord(env), word);
  EXPECT_EQ(StylusWord(env), 0xFFFFu | 2u << 16);
}

// Runs the real ArmletMain through the host, snapshotting the block after
// every call, with input posted between calls.
struct EntryRun {
  host_test::HostRun run;
  std::vector<ArmletEnv> after;
  std::vector<std::vector<uint8_t>> pictures;
  int limit = 4;

  EntryRun() {
    run.platform.tickStart = 5000;
    run.armlet = [this](ArmletEnv& env) {
      ArmletMain(&env);
      after.push_back(env);
      const uint8_t* fb = run.platform.frameBuffer;
      pictures.emplace_back(fb, fb + 240 * 320 * 2);
      if (static_cast<int>(after.size()) == limit && StatusWord(env) == 0)
        env.statusArmlet = kStatusQuit;
    };
  }
};

TEST(EntryProtocol, FirstCallDrawsNothingAndLaterCallsMeasureTime) {
  EntryRun e;
  // Garbage input before the first call is wiped by it.
  e.run.platform.Post(0, WM_KEYDOWN, 65);
  e.run.platform.Post(0, WM_LBUTTONDOWN, 1, MakePointParam(10, 20));
  e.run.platform.Post(0, WM_LBUTTONUP);
  ASSERT_EQ(e.run.Run(), 0);
  ASSERT_EQ(e.after.size(), 4u);
  const ArmletEnv& first = e.after[0];
  EXPECT_EQ(first.firstCall, 0);
  EXPECT_EQ(first.tickPrev, 0u) << "the first call leaves tickPrev alone";
  EXPECT_EQ(first.frameMs, 0);
  EXPECT_EQ(first.lastKey, 0);
  EXPECT_EQ(first.keyDown[65], 0);
  EXPECT_EQ(StatusWord(first), 0u);
  for (uint8_t byte : e.pictures[0]) ASSERT_EQ(byte, 0) << "the first call draws nothing";
  // Second call: tickPrev is still 0, so frameMs is the raw tick.
  EXPECT_EQ(e.after[1].tickNow, 5040u);
  EXPECT_EQ(e.after[1].frameMs, 5040);
  EXPECT_EQ(e.after[1].tickPrev, 5040u);
  EXPECT_EQ(e.after[2].frameMs, 40);
}

TEST(EntryProtocol, StylusMovedIsSetWhenThePackedWordChanges) {
  EntryRun e;
  e.limit = 5;
  e.run.platform.Post(1, WM_LBUTTONDOWN, 1, MakePointParam(30, 40));
  e.run.platform.Post(3, WM_MOUSEMOVE, 1, MakePointParam(31, 40));
  ASSERT_EQ(e.run.Run(), 0);
  ASSERT_EQ(e.after.size(), 5u);
  EXPECT_EQ(e.after[1].stylusLast, 30u | 40u << 16);
  EXPECT_EQ(e.after[1].stylusMoved, 1);
  // The flag stays until a consumer clears it; the word is tracked either way.
  EXPECT_EQ(e.after[3].stylusLast, 31u | 40u << 16);
}

TEST(EntryProtocol, StylusMovedIsNotSetWhileTheWordStaysTheSame) {
  EntryRun e;
  e.limit = 3;
  // Position (0, 0) equals the zeroed stylusLast: a touch there is no move.
  e.run.platform.Post(1, WM_LBUTTONDOWN, 1, MakePointParam(0, 0));
  ASSERT_EQ(e.run.Run(), 0);
  ASSERT_EQ(e.after.size(), 3u);
  EXPECT_EQ(e.after[1].stylusMoved, 0);
  EXPECT_EQ(e.after[1].stylusLast, 0u);
}

}  // namespace
