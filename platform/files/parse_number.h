// Decimal numbers typed by people: command-line values of the programs and
// tools, and the fields of input scripts, read one way everywhere. Platform
// layer: text only, no system calls.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

// `text` is an optional '-' followed by 1 to 18 decimal digits, and no
// other character (no spaces, no '+', no hex), with a value in low..high:
// stores it in `out` and returns true. Otherwise false and `out` unchanged.
inline bool ParseNumber(std::string_view text, int64_t low, int64_t high, int64_t& out) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 18) return false;
  int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace platform
