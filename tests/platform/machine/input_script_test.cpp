/*
 * Runs input scripts through the parser and compares the events, written back as text, with the
 * expected lines. Malformed scripts must give an exact error text, and paths that cannot be read
 * must give an error too. Since events are compared in the formatter's output, the parser and the
 * formatter are checked together.
 */
#include <gtest/gtest.h>

#include "platform/machine/input_script.h"

using platform::FormatScriptEvent;
using platform::ParseInputScript;
using platform::ScriptEvent;

namespace {

// Ends each event with a newline, so the result is itself a script that can be parsed again.
std::string Lines(const std::vector<ScriptEvent>& events) {
  std::string s;
  for (const ScriptEvent& e : events) s += FormatScriptEvent(e) + "\n";
  return s;
}

TEST(InputScript, EveryEventAndTheExpansions) {
  std::vector<ScriptEvent> events;
  std::string error;
  // The lines are out of order on purpose: events come out sorted by frame, and those of one frame
  // keep their script order, as focus 0 before focus 1. "key 193" at frame 2 becomes a keydown at
  // 2 and a keyup at 3, ahead of the stylus events written later for frame 3. "tap" at 5 becomes a
  // down at 5 and an up at 6.
  ASSERT_TRUE(ParseInputScript("# a session\n"
                               "5 tap 66 84   # menu button 0\n"
                               "\n"
                               "0 tick 33\n"
                               "2 key 193\n"
                               "3 down -1 319\n"
                               "3 move 10 20\n"
                               "4 up\n"
                               "7 keydown 37\n"
                               "8 keyup 37\n"
                               "9 focus 0\n"
                               "9 focus 1\n"
                               "12 quit\n",
                               events, error))
      << error;
  EXPECT_EQ(Lines(events),
            "0 tick 33\n2 keydown 193\n3 keyup 193\n3 down -1 319\n3 move 10 20\n4 up\n"
            "5 down 66 84\n6 up\n7 keydown 37\n8 keyup 37\n9 focus 0\n9 focus 1\n12 quit\n");
  // What FormatScriptEvent writes parses back to the same events.
  std::vector<ScriptEvent> again;
  ASSERT_TRUE(ParseInputScript(Lines(events), again, error)) << error;
  EXPECT_EQ(Lines(again), Lines(events));
}

TEST(InputScript, MalformedLinesNameTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"x down 1 2", "line 1: bad frame number 'x'"},
      {"# ok\n-1 up", "line 2: bad frame number '-1'"},
      {"1", "line 1: missing event"},
      {"1 jump", "line 1: unknown event 'jump'"},
      {"1 down 5", "line 1: down takes X Y"},
      {"1 tap 5 6 7", "line 1: tap takes X Y"},
      {"1 move 5 70000", "line 1: bad coordinate"},
      {"1 up 3", "line 1: up takes no arguments"},
      {"\n\n1 key 256", "line 3: key code must be 0..255"},
      {"1 keydown A", "line 1: key code must be 0..255"},
      {"1 focus 2", "line 1: focus takes 0 or 1"},
      {"1 tick -5", "line 1: tick takes MS >= 0"},
      {"1 quit now", "line 1: quit takes no arguments"},
      {"1 down 1.5 2", "line 1: bad coordinate"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.text, events, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace

namespace {

// A script that cannot be read is an error, never an empty script: a folder
// opens as a stream that reads nothing.
TEST(InputScript, FolderOrMissingFileIsNoScript) {
  std::vector<platform::ScriptEvent> events;
  std::string error;
  EXPECT_FALSE(platform::LoadInputScript(testing::TempDir(), events, error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  EXPECT_FALSE(platform::LoadInputScript("/nonexistent/script.txt", events, error));
  EXPECT_NE(error.find("cannot read the input script"), std::string::npos) << error;
}

}  // namespace
