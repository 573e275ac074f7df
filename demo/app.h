// The armlet's application: the menu over the swinging logo, the slot table
// of the demos and the key screen, and the four operations ArmletMain runs.
#pragma once
#include <cstdint>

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

int AppInit();
int AppFrame();
void AppPresent();
void AppShutdown();

// The one render context every slot draws with.
RenderContext& AppContext();
