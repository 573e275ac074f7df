// The slot table's installer, the input conventions of the demos and the
// placeholder slot for a demo that is not built.
#include "demo/demos.h"
#include "engine/render/render_context.h"
#include "runtime/armlet_env.h"
#include "runtime/standard.h"

int ActionPressed(int32_t action) {
  ArmletEnv& env = *g_env;
  const uint8_t code = env.settings.keyMap[action];
  if (code == 0 || !env.keyDown[code]) return 0;
  env.keyDown[code] = 0;
  return 1;
}

int DemoTouched() { return g_env->stylusDown != 0; }

void DemoPresent() { PresentBackBuffer(AppContext(), 2); }

namespace {

// Placeholder: the title of the slot it stands for, until a touch.
char g_placeholderTitle[12];

int PlaceholderStart() {
  char digits[12];
  StrCopy(g_placeholderTitle, "Demo ");
  StrCat(g_placeholderTitle, IntToText(ActiveSlot(), digits));
  return RenderContextCreate(AppContext(), -64, -4095, 60);
}

int PlaceholderFrame() {
  RenderContext& ctx = AppContext();
  ctx.textColour = 255;
  DrawText(ctx, g_placeholderTitle, 0, 16);
  DrawText(ctx, "not available", 0, 32);
  return !DemoTouched();
}

void PlaceholderStop() { RenderContextFree(AppContext()); }

}  // namespace

void PlaceholderSlot(DemoSlot& slot) {
  slot.Start = PlaceholderStart;
  slot.Frame = PlaceholderFrame;
  slot.Present = DemoPresent;
  slot.Stop = PlaceholderStop;
}

void InstallDemoSlot(int32_t index, DemoSlot& slot) {
  switch (index) {
    case kKeyScreenSlot:
      KeyScreenSlot(slot);
      break;
    default:
      PlaceholderSlot(slot);
      break;
  }
}
