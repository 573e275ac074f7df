// The one number reader of command lines and input scripts.
#include "platform/files/parse_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Case {
  const char* text;
  int64_t low, high;
  bool ok;
  int64_t value;
};

TEST(ParseNumber, TakesPlainDecimalsInRangeAndNothingElse) {
  const Case cases[] = {
      {"0", 0, 10, true, 0},
      {"10", 0, 10, true, 10},
      {"-32768", -32768, 32767, true, -32768},
      {"007", 0, 10, true, 7},
      {"999999999999999999", 0, INT64_MAX, true, 999999999999999999},
      {"11", 0, 10, false, 0},            // above the range
      {"-1", 0, 10, false, 0},            // below it
      {"", 0, 10, false, 0},
      {"-", -5, 5, false, 0},
      {" 5", 0, 10, false, 0},            // no spaces around
      {"5 ", 0, 10, false, 0},
      {"+5", 0, 10, false, 0},            // no plus sign
      {"0x10", 0, 100, false, 0},         // no hex
      {"1e3", 0, 10000, false, 0},
      {"abc", 0, 10, false, 0},
      {"1234567890123456789", 0, INT64_MAX, false, 0},  // more digits than it reads
  };
  for (const Case& c : cases) {
    int64_t out = -99;
    EXPECT_EQ(platform::ParseNumber(c.text, c.low, c.high, out), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(out, c.ok ? c.value : -99) << "'" << c.text << "'";
  }
}

}  // namespace
