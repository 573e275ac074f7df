// Input scripts the fuzzer found mishandled: each through the script
// harness (parse, write back, parse again) and checked directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/input_script.h"
#include "tests/fuzz_regressions/harnesses.h"

namespace {

struct Case {
  const char* script;
  bool accepted;
};

// A tap or key on the last frame a script can name released on a frame
// beyond it, so the recorded session did not read back.
const Case kCases[] = {
    {"2147483632 key 13\n", false},
    {"2147483632 tap 10 20\n", false},
    {"2147483631 key 13\n2147483631 tap 1 2\n", true},
    {"2147483632 keydown 13\n2147483632 keyup 13\n2147483632 down 1 2\n2147483632 up\n", true},
};

TEST(InputScriptRegression, ReleasesStayOnFramesAScriptCanName) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    regress::Run(FuzzHarness_script, std::string(c.script));
    std::vector<platform::ScriptEvent> events;
    std::string error;
    EXPECT_EQ(platform::ParseInputScript(c.script, events, error), c.accepted) << error;
    if (!c.accepted) {
      EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
  }
}

}  // namespace
