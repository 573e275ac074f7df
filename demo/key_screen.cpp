// The key screen (slot 15): touch an action's row, then press the key to
// give it. "Clear All" empties the key map, "Cancel" restores the map as it
// was when the screen opened, "Save & Exit" keeps it and marks the settings
// for saving (the host writes them at program end).
#include "demo/demos.h"
#include "engine/render/render_context.h"
#include "runtime/armlet_env.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

constexpr int32_t kRowTop = 100;
constexpr int32_t kRowStep = 16;
constexpr uint8_t kTextWhite = 255;
constexpr uint8_t kTextHighlight = 248;
constexpr uint8_t kTextCommand = 95;

// Screen state, set by Start.
int32_t g_selectedRow;  // -1: no row waits for a key
uint8_t g_savedMap[8];
int32_t g_headerX, g_clearX, g_cancelX, g_saveX;

const char* ActionLabel(int32_t action) {
  switch (action) {
    case 0: return "Left Move";
    case 1: return "Right Mode";
    case 2: return "Up Move";
    case 3: return "Down Move";
    case 4: return "Action 1";
    case 5: return "Action 2";
    case 6: return "Action 3";
    default: return "Action 4";
  }
}

// Centres text of 8-pixel characters on the 240-pixel screen.
int32_t Centred(const char* text) { return 120 - 4 * StrLen(text); }

int KeyScreenStart() {
  ArmletEnv& env = *g_env;
  g_selectedRow = -1;
  env.stylusDown = 0;
  env.lastKey = 0;
  g_headerX = Centred("Define keys :");
  g_clearX = Centred("Clear All");
  g_cancelX = Centred("Cancel");
  g_saveX = Centred("Save & Exit");
  MemCopy(g_savedMap, env.settings.keyMap, 8);
  return RenderContextCreate(AppContext(), -64, -4095, 60);
}

void DrawScreen(RenderContext& ctx, const uint8_t* keyMap) {
  ctx.textColour = kTextWhite;
  DrawText(ctx, "Define keys :", g_headerX, 0);
  DrawText(ctx, "note: avoid 'Jog dial' for moves", 0, 20);
  DrawText(ctx, "(produce impulses only)", 0, 35);
  DrawText(ctx, "Select key to define :", 0, 50);
  for (int32_t i = 0; i < 8; ++i) {
    ctx.textColour = kTextWhite;
    if (i == g_selectedRow && (ctx.frameCount & 8) == 0) {
      ctx.textColour = kTextHighlight;
      const int32_t x = DrawText(ctx, "Press a key for : ", 0, 75);
      DrawText(ctx, ActionLabel(i), x, 75);
    }
    const int32_t y = kRowTop + kRowStep * i;
    const int32_t x = DrawText(ctx, ActionLabel(i), 0, y);
    DrawText(ctx, " code", x, y);
    const int32_t valueX = DrawText(ctx, " = : ", 120, y);
    if (keyMap[i] != 0) {
      char digits[12];
      IntToText(keyMap[i], digits);
      DrawText(ctx, digits, valueX, y);
    }
  }
  ctx.textColour = kTextCommand;
  DrawText(ctx, "Clear All", g_clearX, 244);
  DrawText(ctx, "Cancel", g_cancelX, 260);
  DrawText(ctx, "Save & Exit", g_saveX, 276);
}

int KeyScreenFrame() {
  ArmletEnv& env = *g_env;
  uint8_t* keyMap = env.settings.keyMap;
  DrawScreen(AppContext(), keyMap);

  if (env.stylusDown) {
    env.stylusDown = 0;
    const int32_t touch = KeyScreenTouchAt(env.stylusX, env.stylusY);
    if (touch >= 0 && touch < 8) {
      g_selectedRow = touch;
    } else if (touch == kTouchClearAll) {
      MemSet(keyMap, 0, 8);
    } else if (touch == kTouchCancel) {
      MemCopy(keyMap, g_savedMap, 8);
      return 0;
    } else if (touch == kTouchSaveExit) {
      env.settings.dirty = 1;
      return 0;
    }
  }
  if (env.lastKey != 0) {
    if (g_selectedRow >= 0) {
      KeyMapAssign(keyMap, g_selectedRow, env.lastKey & 0xFF);
      g_selectedRow = -1;
    }
    env.lastKey = 0;
  }
  return 1;
}

void KeyScreenStop() { RenderContextFree(AppContext()); }

}  // namespace

void KeyMapAssign(uint8_t keyMap[8], int32_t row, int32_t code) {
  for (int32_t i = 0; i < 8; ++i)
    if (keyMap[i] == code) keyMap[i] = 0;
  keyMap[row] = uint8_t(code);
}

int32_t KeyScreenTouchAt(int32_t x, int32_t y) {
  if (y >= kRowTop && y <= kRowTop + 8 * kRowStep - 1) return (y - kRowTop) / kRowStep;
  if (!(70 < x && x < 170)) return kTouchNothing;
  const int32_t c = (y - kRowTop) >> 4;  // arithmetic: rows above 100 go negative
  if (c == kTouchClearAll || c == kTouchCancel || c == kTouchSaveExit) return c;
  return kTouchNothing;
}

void KeyScreenSlot(DemoSlot& slot) {
  slot.Start = KeyScreenStart;
  slot.Frame = KeyScreenFrame;
  slot.Present = DemoPresent;
  slot.Stop = KeyScreenStop;
}

}  // namespace tessalo
