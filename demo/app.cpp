// The application frame: the menu of seventeen buttons over the swinging,
// lit logo, and the slot table through which the menu hands every frame to
// the running demo or key screen. The menu is rebuilt from nothing after every
// slot: the heap is wiped before a slot starts and after it ends.
#include "demo/app.h"

#include "demo/demos.h"
#include "demo/logo_data.h"
#include "engine/math/transform.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "resources/pak_archive.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "resources/pak.h"
#include "resources/sortz.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

char g_failedLoad[24];  // what the starting slot could not load, when it says

// Application state, one instance for the whole run: constant-initialised
// storage (no constructors run), filled at run time by AppInit.
RenderContext g_context;
RenderContext* g_contextPointer;

Mesh g_logoMesh;
int16_t* g_logoNormals;
Transform g_logoTransform;
Angle g_logoAngle;  // 0 at program start, never reset by AppInit
int32_t g_logoHeight;

MenuButton g_buttons[kButtonCount];
char g_labels[kButtonCount][12];
DemoSlot g_slots[kSlotCount];
int32_t g_activeSlot = -1;  // -1 menu, 0..15 a slot, 16 Exit
int32_t g_lastSlot = -1;
uint8_t g_slotStarted;      // the active slot's Start succeeded

constexpr int32_t kLogoScale = 90;  // logo table units x 90 / 256

// Fills the rectangle [x0, x1) x [y0, y1), clipped to the back buffer.
void FillRect(RenderContext& ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              uint32_t word) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > kScreenWidth) x1 = kScreenWidth;
  if (y1 > kScreenHeight) y1 = kScreenHeight;
  for (int32_t y = y0; y < y1; ++y) {
    PackedPixel* row = ctx.backBuffer + y * kScreenWidth;
    for (int32_t x = x0; x < x1; ++x) row[x] = word;
  }
}

void InitButtons() {
  for (int32_t i = 0; i < kButtonCount; ++i) {
    char* label = g_labels[i];
    if (i < kKeyScreenSlot) {
      char digits[12];
      StrCopy(label, "Demo ");
      IntToText(i, digits);
      StrCat(label, digits);
    } else {
      StrCopy(label, i == kKeyScreenSlot ? "Cfg. Keys" : "Exit");
    }
    const TapPoint corner = MenuButtonCorner(i);
    ButtonInit(g_buttons[i], corner.x, corner.y, kButtonWidth, kButtonHeight, label);
  }
}

// Fills the slot table; the demos' callbacks are installed by their own files.
void InitSlots() {
  for (int32_t i = 0; i < kSlotCount; ++i) InstallDemoSlot(i, g_slots[i]);
}

// Lights every logo face from a point to the right of, above and in front of
// the logo, as seen in the logo's own frame.
void ShadeLogo() {
  Vec3 light = {AddWrap(g_logoTransform.tx, 200), SubWrap(g_logoTransform.ty, 50),
                AddWrap(g_logoTransform.tz, 100)};
  Normalize(light);
  Vec3 local;
  TransformVectorInverse(g_logoTransform, light, local);
  for (int32_t f = 0; f < g_logoMesh.faceCount; ++f) {
    const int16_t* n = g_logoNormals + 3 * f;
    const int32_t d = AddWrap(AddWrap(MulWrap(n[0], local.x), MulWrap(n[1], local.y)),
                              MulWrap(n[2], local.z));
    int32_t shade = 100;
    if (d < 0) {
      // -d cannot overflow: |d| is at most about 3 x 2^28.
      shade = 100 + ((((-d) >> 20) * 39525) >> 16);
      if (shade > 255) shade = 255;
    }
    MeshSetShade(g_logoMesh, f, shade);
  }
}

// One stylus event per frame: a touch, else a move, else a lift.
void HandleStylus() {
  ArmletEnv& env = *g_env;
  const int32_t px = env.stylusX, py = env.stylusY;
  if (env.stylusDown) {
    env.stylusDown = 0;
    for (MenuButton& b : g_buttons) {
      b.highlighted = 0;
      if (ButtonHit(b, px, py)) b.pressed = 1;
    }
  } else if (env.stylusMoved) {
    env.stylusMoved = 0;
    for (MenuButton& b : g_buttons)
      if (b.pressed && !ButtonHit(b, px, py)) b.pressed = 0;
  } else if (env.stylusUp) {
    env.stylusUp = 0;
    for (int32_t i = 0; i < kButtonCount; ++i) {
      MenuButton& b = g_buttons[i];
      if (b.pressed && ButtonHit(b, px, py)) {
        b.pressed = 0;
        g_activeSlot = i;
        g_lastSlot = i;
        break;
      }
    }
  }
}

int MenuFrame() {
  RenderContext& ctx = *g_contextPointer;
  TransformIdentity(g_logoTransform);
  TransformMove(g_logoTransform, 0, g_logoHeight, -300);
  TransformRotateX(g_logoTransform, 2548);
  TransformRotateZ(g_logoTransform, g_logoAngle);
  g_logoAngle = NextLogoAngle(g_logoAngle);
  ShadeLogo();
  ctx.camera = &g_logoTransform;
  DrawTriangleList(ctx, g_logoMesh, nullptr);

  HandleStylus();
  if (g_activeSlot < 0) {
    for (const MenuButton& b : g_buttons) ButtonDraw(b);
    return 1;
  }
  if (g_activeSlot == kExitButton) return 0;

  // The menu's context, logo and buffers go with the heap; the slot builds
  // its own from nothing.
  AppResetHeap();
  g_logoNormals = nullptr;
  MemSet(&g_logoMesh, 0, sizeof(Mesh));
  g_slotStarted = 0;
  PakSystem().lastName[0] = 0;
  g_failedLoad[0] = 0;
  if (!g_slots[g_activeSlot].Start()) {
    // The program ends either way. A failure that no status byte names yet
    // (a loader that refused its file) is reported with the file's name:
    // the one the slot noted, else the one it opened last.
    if (StatusWord(*g_env) == 0) {
      g_env->statusArmlet = kStatusSlotFailed;
      const char* name = g_failedLoad[0] != 0 ? g_failedLoad : PakSystem().lastName;
      MemCopy(g_env->failedLoad, name, int32_t(sizeof g_env->failedLoad));
    }
    return 0;
  }
  g_slotStarted = 1;
  // Start decodes its files through the back buffer the context lends to the
  // decompressor: clear the leftovers once, so the first slot frame shows a
  // clean screen.
  ClearBackBuffer(*g_contextPointer, 2);
  return 1;
}

int SlotFrame() {
  if (g_slots[g_activeSlot].Frame()) return 1;
  g_slots[g_activeSlot].Stop();
  g_activeSlot = -1;
  g_slotStarted = 0;
  AppResetHeap();
  const int32_t kept = g_lastSlot;
  if (!AppInit()) return 0;
  // This frame shows the new menu context before the menu has drawn into it:
  // give it the menu's background rather than the black of a fresh buffer.
  ClearBackBuffer(*g_contextPointer, 2);
  g_lastSlot = kept;
  if (kept >= 0) g_buttons[kept].highlighted = 1;
  return 1;
}

}  // namespace

RenderContext& AppContext() { return g_context; }

void AppNoteFailedLoad(const char* name) {
  int32_t n = 0;
  for (; n + 1 < int32_t(sizeof g_failedLoad) && name[n] != 0; ++n) g_failedLoad[n] = name[n];
  g_failedLoad[n] = 0;
}

void AppResetHeap() {
  HeapReset();
  SortzClearWorkBlock();
}

const MenuButton* MenuButtons() { return g_buttons; }
int32_t ActiveSlot() { return g_activeSlot; }
int32_t LastSlot() { return g_lastSlot; }
Angle LogoAngle() { return g_logoAngle; }

void ButtonInit(MenuButton& button, int32_t x, int32_t y, int32_t width, int32_t height,
                const char* label) {
  button.x = int16_t(x);
  button.y = int16_t(y);
  button.width = int16_t(width);
  button.height = int16_t(height);
  button.label = label;
  button.pressed = 0;
  button.highlighted = 0;
  const int32_t n = StrLen(label);
  button.labelX = int16_t(x + ((width - 8 * n) >> 1));
  button.labelY = int16_t(y + ((height - 11) >> 1) + 1);
}

int ButtonHit(const MenuButton& button, int32_t px, int32_t py) {
  return button.x < px && px < button.x + button.width && button.y < py &&
         py < button.y + button.height;
}

void ButtonDraw(const MenuButton& button) {
  RenderContext& ctx = AppContext();
  const int32_t x = button.x, y = button.y, w = button.width, h = button.height;
  const uint32_t topLeft = button.pressed ? kButtonDark : kButtonLight;
  const uint32_t bottomRight = button.pressed ? kButtonLight : kButtonDark;
  FillRect(ctx, x + 1, y + 1, x + w - 1, y + h - 1,
           button.highlighted ? kButtonInteriorHighlighted : kButtonInterior);
  FillRect(ctx, x, y, x + w, y + 1, topLeft);
  FillRect(ctx, x, y, x + 1, y + h, topLeft);
  FillRect(ctx, x, y + h - 1, x + w, y + h, bottomRight);
  FillRect(ctx, x + w - 1, y, x + w, y + h, bottomRight);
  ctx.textColour = 0;
  const int32_t push = button.pressed ? 1 : 0;
  DrawText(ctx, button.label, button.labelX + push, button.labelY + push);
}

Angle NextLogoAngle(Angle angle) {
  if (angle > -2048) {
    angle -= 25;
    if (angle <= -2048) angle -= 4096;
  } else {
    angle -= 25;
    if (angle <= -8192) angle += 8192;
  }
  return angle;
}

int AppInit() {
  g_contextPointer = &g_context;
  RenderContext& ctx = *g_contextPointer;
  if (!RenderContextCreate(ctx, -64, -4095, 70)) return 0;

  if (!MeshCreate(g_logoMesh, 0, kLogoVertexCount, kFormatShade, kLogoFaceCount)) return 0;
  for (int32_t i = 0; i < kLogoVertexCount; ++i) {
    const int16_t* v = LogoVertices + 3 * i;
    MeshSetVertex(g_logoMesh, i, int16_t((v[0] * kLogoScale) >> 8),
                  int16_t((v[1] * kLogoScale) >> 8), int16_t((v[2] * kLogoScale) >> 8));
  }
  for (int32_t i = 0; i < kLogoFaceCount; ++i) {
    const uint16_t* f = LogoFaces + 3 * i;
    MeshSetFace(g_logoMesh, i, f[0], f[1], f[2]);
  }
  if (!MeshBuildTriangleLists(g_logoMesh, nullptr, 0)) return 0;
  g_logoNormals = static_cast<int16_t*>(Malloc(kLogoFaceCount * 6));
  if (!g_logoNormals) return 0;
  MeshFaceNormals(g_logoMesh, g_logoNormals, 3);
  if (!SetRenderBuffers(ctx, kLogoVertexCount, 0)) return 0;

  ctx.faceColour = 248;
  g_logoHeight = 213;
  InitButtons();
  g_activeSlot = -1;
  g_lastSlot = -1;
  InitSlots();

  ArmletEnv& env = *g_env;
  env.stylusMoved = 0;
  env.stylusUp = 0;
  env.stylusDown = 0;
  env.lastKey = 0;
  return 1;
}

int AppFrame() { return g_activeSlot >= 0 ? SlotFrame() : MenuFrame(); }

void AppPresent() {
  if (g_activeSlot >= 0) {
    g_slots[g_activeSlot].Present();
  } else {
    PresentBackBuffer(*g_contextPointer, 2);
  }
}

void AppShutdown() {
  // While a slot runs, the logo's blocks went with the heap wipe before its
  // start: only the slot's own Stop knows what is live now (and only when its
  // Start got that far).
  if (g_activeSlot >= 0 && g_activeSlot < kSlotCount) {
    if (g_slotStarted) g_slots[g_activeSlot].Stop();
    g_slotStarted = 0;
    g_activeSlot = -1;
    return;
  }
  MeshFree(g_logoMesh);
  MemSet(&g_logoMesh, 0, sizeof(Mesh));
  Free(g_logoNormals);
  g_logoNormals = nullptr;
  RenderContextFree(g_context);
}

}  // namespace tessalo
