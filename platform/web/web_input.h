// What the web backend makes of the browser's input, apart from the browser:
// the key table (KeyboardEvent.code to virtual-key codes, as the window
// backend maps keys), the stylus point of a pointer on the scaled canvas,
// and the gamepad's buttons and stick as key presses. Plain functions, so
// that the native tests check them too.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// Virtual-key code of a KeyboardEvent.code ("KeyA", "Digit7", "ArrowLeft",
// "F1".."F4", "Enter", "NumpadEnter", "Escape", "Space"); 0 when the key is
// not passed on.
uint8_t WebVirtualKey(const char* code);

// The back-buffer pixel under a point at (x, y) CSS pixels from the canvas's
// top left corner, the canvas being shown `width` x `height` CSS pixels.
// A drag may leave the canvas: the point is clamped to the screen.
void WebStylusPoint(double x, double y, double width, double height, int& outX, int& outY);

// The gamepad as keys, in the W3C standard layout: the d-pad (buttons 12..15)
// and the left stick (axes 0 and 1, beyond half way) are the cursor keys
// 37..40, A/B/X/Y (buttons 0..3) the hardware buttons 0xC1..0xC4, Start
// (button 9) Return and Back (button 8) Escape. One press is one key
// message: Update reports only the keys that went down or up since the
// last update.
class GamepadKeys {
 public:
  struct Change {
    uint8_t code;
    bool down;
  };
  // `buttons[i]`: button i is pressed; `axes`: the stick positions, -1..1.
  // A pad that went away is an update with no buttons and no axes.
  std::vector<Change> Update(const std::vector<bool>& buttons, const std::vector<double>& axes);

 private:
  bool held_[256] = {};
};

}  // namespace platform
