// The web backend's input rules (web_input.h): key table and stylus points.
// Platform layer: pure arithmetic, no browser calls.
#include "platform/web/web_input.h"

#include <cstring>

#include "platform/machine/frame_layout.h"
#include "platform/platform.h"

namespace platform {

uint8_t WebVirtualKey(const char* code) {
  if (code == nullptr) return 0;
  const size_t n = std::strlen(code);
  if (n == 4 && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<uint8_t>(code[3]);
  if (n == 6 && std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9')
    return static_cast<uint8_t>(code[5]);
  struct Named {
    const char* code;
    uint8_t key;
  };
  static const Named kNamed[] = {
      {"ArrowLeft", VK_LEFT},      {"ArrowUp", VK_UP},
      {"ArrowRight", VK_RIGHT},    {"ArrowDown", VK_DOWN},
      {"F1", VK_HARDWARE1},        {"F2", VK_HARDWARE1 + 1},
      {"F3", VK_HARDWARE1 + 2},    {"F4", VK_HARDWARE1 + 3},
      {"Enter", VK_RETURN},        {"NumpadEnter", VK_RETURN},
      {"Escape", VK_ESCAPE},       {"Space", VK_SPACE},
  };
  for (const Named& k : kNamed)
    if (std::strcmp(code, k.code) == 0) return k.key;
  return 0;
}

void WebStylusPoint(double x, double y, double width, double height, int& outX, int& outY) {
  auto axis = [](double at, double shown, int pixels) {
    if (!(shown > 0)) return 0;  // also NaN
    const double p = at * pixels / shown;
    if (!(p >= 0)) return 0;
    if (p >= pixels) return pixels - 1;
    return static_cast<int>(p);
  };
  outX = axis(x, width, kScreenWidth);
  outY = axis(y, height, kScreenHeight);
}

std::vector<GamepadKeys::Change> GamepadKeys::Update(const std::vector<bool>& buttons,
                                                     const std::vector<double>& axes) {
  auto button = [&](size_t i) { return i < buttons.size() && buttons[i]; };
  auto axis = [&](size_t i) { return i < axes.size() ? axes[i] : 0.0; };
  bool now[256] = {};
  now[VK_LEFT] = button(14) || axis(0) < -0.5;
  now[VK_RIGHT] = button(15) || axis(0) > 0.5;
  now[VK_UP] = button(12) || axis(1) < -0.5;
  now[VK_DOWN] = button(13) || axis(1) > 0.5;
  for (int i = 0; i < 4; ++i) now[VK_HARDWARE1 + i] = button(i);
  now[VK_RETURN] = button(9);
  now[VK_ESCAPE] = button(8);
  std::vector<Change> changes;
  for (int code = 0; code < 256; ++code) {
    if (now[code] == held_[code]) continue;
    held_[code] = now[code];
    changes.push_back({static_cast<uint8_t>(code), now[code]});
  }
  return changes;
}

}  // namespace platform
