// The demo's identity: the program the system ships, its window title,
// registry key and install folder, and the menu's button layout, which
// --run-demo N taps. The layout is here, constant, so that the menu that
// draws the buttons and the host that taps them read the same table.
#pragma once
#include <cstdint>

#include "runtime/app_identity.h"

namespace tessalo {

// Seventeen buttons: 0..14 the demos, 15 the key screen, 16 Exit.
constexpr int32_t kButtonCount = 17;
constexpr int32_t kExitButton = 16;
constexpr int32_t kButtonWidth = 80;
constexpr int32_t kButtonHeight = 18;

// Top-left corner of menu button i: two columns of eight, Exit centred
// below them.
constexpr TapPoint MenuButtonCorner(int32_t i) {
  if (i >= kExitButton) return {80, 269};
  return {int16_t(i < 8 ? 26 : 132), int16_t(75 + 23 * (i & 7))};
}

// The centre of every button: where --run-demo N taps.
struct MenuButtonCentres {
  TapPoint at[kButtonCount];
};
constexpr MenuButtonCentres MakeMenuButtonCentres() {
  MenuButtonCentres centres{};
  for (int32_t i = 0; i < kButtonCount; ++i) {
    const TapPoint corner = MenuButtonCorner(i);
    centres.at[i] = {int16_t(corner.x + kButtonWidth / 2), int16_t(corner.y + kButtonHeight / 2)};
  }
  return centres;
}
inline constexpr MenuButtonCentres kMenuButtonCentres = MakeMenuButtonCentres();

// The version is the engine's (null: the host's default).
inline constexpr AppIdentity kDemoIdentity = {
    "enginedemo",       nullptr, "Tessalo Demo", "Software\\Tessalo", "Tessalo",
    kMenuButtonCentres.at, kButtonCount};

}  // namespace tessalo
