// Command-line numbers of the content tools: plain decimal digits only (no
// sign, no spaces, at most nine digits, so the value always fits a long),
// accepted when they lie in lo..hi.
#pragma once
#include <cstdlib>
#include <string>

inline bool ParseNumber(const std::string& text, long lo, long hi, long& out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::strtol(text.c_str(), nullptr, 10);
  return out >= lo && out <= hi;
}
