// The armlet's application: the menu over the swinging logo, the slot table
// of the demos and the key screen, and the four operations ArmletMain runs.
#pragma once
#include <cstdint>

#include "demo/identity.h"
#include "engine/math/fixed_math.h"

namespace tessalo {

struct RenderContext;

struct MenuButton {
  int16_t x, y;
  int16_t width, height;
  int16_t labelX, labelY;
  uint8_t pressed;
  uint8_t highlighted;
  const char* label;
};

struct DemoSlot {
  int (*Start)();
  int (*Frame)();
  void (*Present)();
  void (*Stop)();
};

// The buttons (kButtonCount, laid out in demo/identity.h): 0..14 the
// demos, 15 the key screen, 16 Exit.
constexpr int32_t kSlotCount = 16;
constexpr int32_t kKeyScreenSlot = 15;

// Button words (PackedPixel: depth 0, shade 31, colour index).
constexpr uint32_t kButtonInterior = 0x00001FAD;
constexpr uint32_t kButtonInteriorHighlighted = 0x00001F6B;
constexpr uint32_t kButtonLight = 0x00001FFF;
constexpr uint32_t kButtonDark = 0x00001F52;

int AppInit();
int AppFrame();
void AppPresent();
void AppShutdown();

// The one render context every slot draws with.
RenderContext& AppContext();

// Wipes the heap between the menu and a slot. The back buffer that the
// render context lent to the decompressor goes with it, so the lent block is
// cleared too: a decode before the next context is created works in a heap
// block of its own, never in freed memory.
void AppResetHeap();

// For a slot whose Start gives up on something it needs that is not the
// file it opened last: the name the error report gives (cut to 23 bytes).
void AppNoteFailedLoad(const char* name);

// Stores the rectangle and label and centres the label in the rectangle
// (the font cell is 8 x 11 pixels).
void ButtonInit(MenuButton& button, int32_t x, int32_t y, int32_t width, int32_t height,
                const char* label);
// 1 when (px, py) lies strictly inside the button's rectangle.
int ButtonHit(const MenuButton& button, int32_t px, int32_t py);
// Draws the button into the back buffer of AppContext().
void ButtonDraw(const MenuButton& button);

// The logo's angle after one menu frame: it turns by -25 per frame and skips
// the half turn in which it would face away.
Angle NextLogoAngle(Angle angle);

// Read-only views of the menu state, for inspection.
const MenuButton* MenuButtons();
int32_t ActiveSlot();
int32_t LastSlot();
Angle LogoAngle();

}  // namespace tessalo
