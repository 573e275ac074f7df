// The X screen as the server holds it (what a user sees), for the window
// backend's tests. Kept apart from the tests because Xlib's names clash
// with the platform's.
#pragma once
#include <cstdint>
#include <vector>

namespace test {

// The whole screen of $DISPLAY as 0xRRGGBB masked to RGB565 bits
// (0xF8FCF8); empty when it cannot be read.
std::vector<uint32_t> ScreenShot(int& width, int& height);

}  // namespace test
