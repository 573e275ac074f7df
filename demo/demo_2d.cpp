// Slots 0 to 4: the 2D primitives. Pixels on two interleaved sine curves,
// turning line squares, bouncing sprites (opaque, colour-keyed and blended),
// scaled sprites flying past, and sprites tested against the depth buffer.
#include "demo/demos.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "runtime/armlet_env.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

int CreateContext() { return RenderContextCreate(AppContext(), -64, -4095, 60); }
void StopContext() { RenderContextFree(AppContext()); }

// ---- Slot 0: pixels ---------------------------------------------------------

int32_t g_pixelTime;

int PixelStart() {
  g_pixelTime = 0;
  return CreateContext();
}

int PixelFrame() {
  RenderContext& ctx = AppContext();
  const int32_t t = g_pixelTime;
  const int32_t red = (t >> 8) & 3;
  const int32_t green = (((t >> 3) + 50) >> 5) & 7;
  const int32_t blue = (((t >> 4) + 100) >> 5) & 7;
  const PackedPixel pixel = 0x1F00 | uint32_t(red << 6 | green << 3 | blue);
  for (int32_t k = 0; k < 8192; k += 8) {
    const int32_t px = 120 + ((Sin(t + 5 * k) * 110) >> 14);
    const int32_t py = 160 - ((Cos(t + 7 * k) * 110) >> 14);
    PutPixel(ctx, px, py, pixel);
    if (k == 0) DrawText(ctx, "Pixel Drawing Demo", px - 80, py);
  }
  g_pixelTime = (t + 3) & 8191;  // every use of t repeats within one turn
  DrawFps(ctx);
  return !DemoTouched();
}

// ---- Slot 1: lines ----------------------------------------------------------

int32_t g_lineTime;

int LineStart() {
  g_lineTime = 0;
  return CreateContext();
}

int LineFrame() {
  RenderContext& ctx = AppContext();
  const int32_t t = g_lineTime;
  ctx.lineColour = uint8_t(((((t >> 4) + 100) >> 5) & 7) | ((((t >> 4) + 50) >> 2) & 0x38) |
                           ((t >> 2) & 0xC0));
  for (int32_t c = 0; 200 - 5 * c > 0; ++c) {
    const int32_t r = 200 - 5 * c;
    const int32_t a = t + 163 * c;
    Vec3 corner[4];
    for (int32_t q = 0; q < 4; ++q) {
      corner[q] = {120 + ((r * Sin(a + 2048 * q)) >> 14), 160 - ((r * Cos(a + 2048 * q)) >> 14),
                   c + 64};
    }
    ctx.lineShade = uint8_t(255 - 5 * c);
    DrawLine(ctx, corner[0], corner[1]);
    DrawLine(ctx, corner[1], corner[2]);
    DrawLine(ctx, corner[2], corner[3]);
    DrawLine(ctx, corner[3], corner[0]);
  }
  DrawText(ctx, "Lines Drawing Demo", 0, 16);
  g_lineTime = (t + 10) & 8191;  // every use of t repeats within one turn
  DrawFps(ctx);
  return !DemoTouched();
}

// ---- Slot 2: sprites --------------------------------------------------------

struct BouncingSprite {
  int32_t x, y;    // 8.8 fixed point
  int32_t vx, vy;  // 8.8 per frame
  int32_t texture;
};

Texture g_spriteTextures[5];
BouncingSprite g_sprites[16];

// A speed component whose square is at least 4096 (at least 64 / 256 pixel).
int32_t SpriteSpeed() {
  int32_t v;
  do {
    v = int32_t(RandomBits() & 511) - 256;
  } while (v * v < 4096);
  return v;
}

int SpriteStart() {
  if (!CreateContext()) return 0;
  Texture* t = g_spriteTextures;
  if (!LoadDemoTexture(t[0], "Bird.tga", 1) || !LoadDemoTexture(t[1], "Heart.tga", 1) ||
      !LoadDemoTexture(t[2], "Frog.tga", 1) || !LoadDemoTexture(t[3], "Glass.tga", 1) ||
      !LoadDemoTexture(t[4], "Ghostk.tga", 1))
    return 0;
  for (int32_t i = 0; i < 5; ++i) TextureSetKey(t[i], 199);
  t[0].drawMode = 0;
  t[1].drawMode = 1;
  t[2].drawMode = 1;
  t[3].drawMode = 2;
  t[4].drawMode = 3;
  for (int32_t i = 0; i < 16; ++i) {
    BouncingSprite& s = g_sprites[i];
    s.texture = i % 5;
    s.x = int32_t((RandomBits() % 240) << 8);
    s.y = int32_t((RandomBits() % 320) << 8);
    s.vx = SpriteSpeed();
    s.vy = SpriteSpeed();
  }
  AppContext().textColour = 248;
  return 1;
}

int SpriteFrame() {
  RenderContext& ctx = AppContext();
  for (int32_t i = 0; i < 16; ++i) {
    BouncingSprite& s = g_sprites[i];
    const Texture& tex = g_spriteTextures[s.texture];
    const int32_t px = s.x >> 8, py = s.y >> 8;
    if (px < -10 && s.vx < 0) s.vx = -s.vx;
    if (py < -10 && s.vy < 0) s.vy = -s.vy;
    if (px + tex.width >= 250 && s.vx > 0) s.vx = -s.vx;
    if (py + tex.height >= 330 && s.vy > 0) s.vy = -s.vy;
    s.x += s.vx;
    s.y += s.vy;
    // Opaque and keyed sprites are drawn where they were before the move.
    if (tex.drawMode < 2) DrawSprite(ctx, &tex, px, py);
    if (i == 0) DrawText(ctx, "Sprite Drawing Demo", px - 80, py - 16);
  }
  // Blended sprites go over all the others, last one first.
  for (int32_t i = 15; i >= 0; --i) {
    const BouncingSprite& s = g_sprites[i];
    const Texture& tex = g_spriteTextures[s.texture];
    if (tex.drawMode >= 2) DrawSprite(ctx, &tex, s.x >> 8, s.y >> 8);
  }
  DrawFps(ctx);
  return !DemoTouched();
}

void SpriteStop() {
  FreeDemoTextures(g_spriteTextures, 5);
  StopContext();
}

// ---- Slots 3 and 4: people and a tree ----------------------------------------

Texture g_people[6];

int LoadPeople() {
  if (!LoadDemoTexture(g_people[0], "People0.tga", 1) ||
      !LoadDemoTexture(g_people[1], "People1.tga", 1) ||
      !LoadDemoTexture(g_people[2], "People2.tga", 1) ||
      !LoadDemoTexture(g_people[3], "People3.tga", 1) ||
      !LoadDemoTexture(g_people[4], "People4.tga", 1) ||
      !LoadDemoTexture(g_people[5], "Tree0.tga", 1))
    return 0;
  for (Texture& t : g_people) {
    TextureSetKey(t, 0);
    t.drawMode = 1;
  }
  return 1;
}

void PeopleStop() {
  FreeDemoTextures(g_people, 6);
  StopContext();
}

// ---- Slot 3: scaled sprites ---------------------------------------------------

struct ScaledItem {
  int32_t x, y, z;
  int32_t texture;
  int32_t size;  // 8.8 size factor
};

struct DepthKey {
  int32_t z;
  int32_t index;
};

ScaledItem g_scaled[20];
DepthKey g_scaledOrder[20];

// Farthest first; equal depths keep index order.
int FarFirst(const void* a, const void* b) {
  const DepthKey& p = *static_cast<const DepthKey*>(a);
  const DepthKey& q = *static_cast<const DepthKey*>(b);
  if (p.z != q.z) return p.z > q.z ? -1 : 1;
  return p.index < q.index ? -1 : (p.index > q.index ? 1 : 0);
}

int ScaledStart() {
  if (!CreateContext() || !LoadPeople()) return 0;
  for (int32_t i = 0; i < 20; ++i) {
    ScaledItem& it = g_scaled[i];
    it.x = (i & 1) ? -30 : 30;
    it.y = -30;
    it.z = 100 * i + int32_t(RandomBits() % 50) + 50;
    it.texture = int32_t(RandomBits() % 6);
    it.size = it.texture < 5 ? 256 : 600;
  }
  return 1;
}

int ScaledFrame() {
  RenderContext& ctx = AppContext();
  for (int32_t i = 0; i < 20; ++i) {
    ScaledItem& it = g_scaled[i];
    it.z -= 3;
    if (it.z < 20) it.z = int32_t(RandomBits() % 80) + 1000;
    g_scaledOrder[i] = {it.z, i};
  }
  SortElements(g_scaledOrder, 20, sizeof(DepthKey), FarFirst);
  for (const DepthKey& key : g_scaledOrder) {
    const ScaledItem& it = g_scaled[key.index];
    const Texture& tex = g_people[it.texture];
    const int32_t s = (it.size * 150) / it.z;
    const int32_t sx = (it.x * 150) / it.z;
    const int32_t sy = (it.y * -150) / it.z;
    // Centred on the point horizontally, standing on it.
    DrawScaledSprite(ctx, &tex, sx - ((s * tex.width) >> 9) + 120,
                     sy - ((s * tex.height) >> 8) + 160, s);
  }
  DrawText(ctx, "Scaled Sprite Demo", 0, 16);
  DrawFps(ctx);
  return !DemoTouched();
}

// ---- Slot 4: depth-tested sprites ----------------------------------------------

struct DepthItem {
  int32_t left, right;  // x of the two corners
  int32_t top, bottom;  // y of the two corners
  int32_t z;
  int32_t texture;
};

DepthItem g_depthItems[20];

int DepthStart() {
  if (!CreateContext() || !LoadPeople()) return 0;
  for (int32_t i = 0; i < 20; ++i) {
    DepthItem& it = g_depthItems[i];
    const int32_t k = i % 6;
    const int32_t width = k == 5 ? 200 : 50;
    const int32_t height = k < 3 ? 110 : (k < 5 ? 100 : 400);
    const int32_t d = (i & 1) ? -100 : 100;
    it.texture = k;
    it.z = -300 * i - int32_t(RandomBits() % 50) - 64;
    it.left = d - width / 2;
    it.right = d + width / 2;
    it.top = height - 80;
    it.bottom = -80;
  }
  return 1;
}

int DepthFrame() {
  RenderContext& ctx = AppContext();
  for (DepthItem& it : g_depthItems) {
    it.z += 15;
    if (it.z > -64) it.z = -int32_t(RandomBits() % 100) - 2500;
    const Vec3 a = {it.left, it.top, it.z};
    Vec3 pa, pb;
    const int32_t codeA = ProjectPoint(ctx, a, pa);
    if (codeA & (kClipFar | kClipNear)) continue;
    const Vec3 b = {it.right, it.bottom, it.z};
    const int32_t codeB = ProjectPoint(ctx, b, pb);
    if (codeA & codeB) continue;
    DrawDepthSprite(ctx, &g_people[it.texture], &pa, &pb, pa.z);
  }
  DrawText(ctx, "3D Scaled Sprite (ZBuffer)", 0, 16);
  DrawFps(ctx);
  return !DemoTouched();
}

}  // namespace

void PixelDemoSlot(DemoSlot& slot) {
  slot = {PixelStart, PixelFrame, DemoPresent, StopContext};
}
void LineDemoSlot(DemoSlot& slot) {
  slot = {LineStart, LineFrame, DemoPresent, StopContext};
}
void SpriteDemoSlot(DemoSlot& slot) {
  slot = {SpriteStart, SpriteFrame, DemoPresent, SpriteStop};
}
void ScaledSpriteDemoSlot(DemoSlot& slot) {
  slot = {ScaledStart, ScaledFrame, DemoPresent, PeopleStop};
}
void DepthSpriteDemoSlot(DemoSlot& slot) {
  slot = {DepthStart, DepthFrame, DemoPresent, PeopleStop};
}

}  // namespace tessalo
