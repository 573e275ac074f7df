// --call-limit: armlethost's limit on one armlet call, in seconds; the other
// program, which cannot stop a call, does not take it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/command_line.h"

namespace {

struct Parsed {
  bool ok;
  uint32_t limit;
  std::string error;
};

Parsed Parse(const std::string& program, const std::vector<const char*>& options) {
  std::vector<const char*> argv = {program.c_str()};
  argv.insert(argv.end(), options.begin(), options.end());
  host::CommandLine line;
  line.desktop.programName = program;
  std::string error;
  const bool ok = host::ParseCommandLine(int(argv.size()), argv.data(), "device", line, error);
  return {ok, line.callLimitSeconds, error};
}

TEST(CallLimitOption, ArmlethostTakesSecondsWithinRange) {
  const struct {
    std::vector<const char*> options;
    bool ok;
    uint32_t limit;
  } cases[] = {
      {{}, true, 10},
      {{"--call-limit", "3"}, true, 3},
      {{"--call-limit", "0"}, true, 0},  // no limit
      {{"--call-limit", "86400"}, true, 86400},
      {{"--call-limit", "86401"}, false, 0},
      {{"--call-limit", "-1"}, false, 0},
      {{"--call-limit", "2s"}, false, 0},
      {{"--call-limit"}, false, 0},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse("armlethost", c.options);
    EXPECT_EQ(p.ok, c.ok) << p.error;
    if (c.ok) {
      EXPECT_EQ(p.limit, c.limit);
    }
  }
  EXPECT_NE(host::UsageText("armlethost", 17).find("--call-limit S"), std::string::npos);
}

TEST(CallLimitOption, EngineDemoRefusesIt) {
  const Parsed p = Parse("enginedemo", {"--call-limit", "3"});
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.error.find("--call-limit"), std::string::npos) << p.error;
  EXPECT_EQ(host::UsageText("enginedemo", 17).find("--call-limit"), std::string::npos);
}

}  // namespace
