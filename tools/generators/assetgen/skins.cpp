// Skins of the car, the tree's leaves and the house's fence. The car body is
// an atlas: the mesh picks a quarter per face (side, front, back, top).
#include <algorithm>
#include <cmath>

#include "tools/generators/assetgen/canvas.h"
#include "tools/generators/assetgen/pictures.h"

namespace assetgen {

namespace {

// Car body atlas, 128 x 128: top-left side panel, top-right front, bottom-left
// back, bottom-right plain paint. Regions keep a 2-texel margin of paint.
Canvas CarBody() {
  const Colour paint = Rgb(210, 30, 30);
  Canvas c(128, 128);
  c.Apply([&](float x, float y, Colour& p) {
    const float ly = std::fmod(y, 64.0f);
    p = Scale(paint, 1.15f - ly / 64 * 0.4f);
    if (x >= 64 && y >= 64) p = Mix(p, Rgb(250, 120, 120), 0.25f * (1 - std::fabs(x - 96) / 32));
  });
  // Side: door seams, handle, a chrome strip.
  c.Paint(Rect(2, 40, 62, 42), Rgb(230, 230, 235));
  c.Paint(Rect(22, 6, 23, 60), Rgb(110, 10, 10));
  c.Paint(Rect(44, 6, 45, 60), Rgb(110, 10, 10));
  c.Paint(RoundRect(26, 30, 34, 33, 1), Rgb(230, 230, 235));
  c.Paint(RoundRect(48, 30, 56, 33, 1), Rgb(230, 230, 235));
  // Front: grille between two headlights, bumper below.
  c.Paint(RoundRect(82, 18, 110, 40, 3), Rgb(50, 50, 60));
  for (int i = 0; i < 6; ++i) c.Paint(Rect(84, 21 + i * 3.2f, 108, 22 + i * 3.2f), Rgb(150, 150, 160));
  c.Paint(Circle(72, 28, 7), Rgb(250, 250, 210));
  c.Paint(Circle(120, 28, 7), Rgb(250, 250, 210));
  c.Paint(Circle(72, 28, 4), Rgb(255, 255, 255));
  c.Paint(Circle(120, 28, 4), Rgb(255, 255, 255));
  c.Paint(Rect(64, 48, 128, 56), Rgb(200, 200, 210));
  // Back: tail lights and a number plate.
  c.Paint(RoundRect(4, 84, 18, 98, 2), Rgb(250, 60, 30));
  c.Paint(RoundRect(46, 84, 60, 98, 2), Rgb(250, 60, 30));
  c.Paint(RoundRect(20, 100, 44, 108, 1), Rgb(240, 240, 230));
  c.Paint(Rect(22, 103, 42, 105), Rgb(40, 40, 60));
  c.Paint(Rect(0, 112, 64, 120), Rgb(200, 200, 210));
  return c;
}

Canvas CarGlass() {
  Canvas c(32, 32);
  c.Apply([](float x, float y, Colour& p) {
    p = Mix(Rgb(40, 70, 110), Rgb(110, 160, 210), y / 32);
    const float d = std::fmod(x + y * 0.5f + 64, 32.0f);
    if (d > 8 && d < 13) p = Mix(p, Rgb(240, 250, 255), 0.7f);
    if (d > 16 && d < 18) p = Mix(p, Rgb(240, 250, 255), 0.5f);
  });
  return c;
}

// Wheel: left half the side of the tyre with its rim, right half the tread.
Canvas CarWheel() {
  Canvas c(64, 32, Rgb(40, 40, 44));
  c.Apply([](float x, float y, Colour& p) {
    if (x < 32) return;
    const float k = std::fmod(y + (int(x) / 4 % 2) * 2, 4.0f);
    p = k < 2 ? Rgb(60, 60, 66) : Rgb(34, 34, 38);
  });
  c.Paint(Circle(16, 16, 14), Rgb(50, 50, 56));
  c.Paint(Circle(16, 16, 9), [](float x, float y) {
    return Mix(Rgb(230, 230, 240), Rgb(140, 140, 150), (x + y - 14) / 24);
  });
  for (int i = 0; i < 5; ++i) {
    const float a = i * 6.2832f / 5;
    c.Paint(Segment(16, 16, 16 + std::cos(a) * 8, 16 + std::sin(a) * 8, 1.1f), Rgb(90, 90, 100));
  }
  c.Paint(Circle(16, 16, 2.5f), Rgb(250, 250, 255));
  return c;
}

// Leaves on twigs; where there is no leaf the picture is index 0, the
// colour the forest draws as transparent.
Canvas Leaves() {
  Canvas c(64, 64, {}, 0);
  for (int i = 0; i < 6; ++i) {
    const float a = Hash01(i, 201) * 6.2832f;
    c.Paint(Segment(32, 40, 32 + std::cos(a) * 22, 40 + std::sin(a) * 18 - 10, 0.9f),
            Rgb(110, 70, 40));
  }
  for (int i = 0; i < 150; ++i) {
    const float a = Hash01(i, 203) * 6.2832f, rr = std::sqrt(Hash01(i, 205));
    const float x = 32 + std::cos(a) * rr * 27, y = 30 + std::sin(a) * rr * 27;
    const float angle = Hash01(i, 207) * 3.1416f;
    const float tone = Hash01(i, 209);
    const float light = std::clamp(0.35f + (32 - x) / 80 + (30 - y) / 80 + tone * 0.4f, 0.0f, 1.0f);
    c.Paint(Ellipse(x, y, 4.2f, 2, angle), Mix(Rgb(30, 100, 30), Rgb(150, 220, 70), light));
  }
  return c;
}

// Picket fence with two rails; gaps are index 0 (transparent).
Canvas Fence() {
  Canvas c(64, 32, {}, 0);
  const auto wood = [](float x, float) {
    return Mix(Rgb(245, 240, 225), Rgb(190, 180, 160), std::fmod(x, 16.0f) / 16);
  };
  c.Paint(Rect(0, 9, 64, 12), Rgb(200, 190, 170));
  c.Paint(Rect(0, 23, 64, 26), Rgb(200, 190, 170));
  for (int i = 0; i < 4; ++i) {
    const float x0 = i * 16 + 3, x1 = x0 + 10;
    c.Paint(Polygon({x0, 32, x1, 32, x1, 6, (x0 + x1) / 2, 1, x0, 6}), wood);
  }
  return c;
}

}  // namespace

void AddModelSkins(std::vector<Picture>& out) {
  Reduce opaque;
  opaque.dither = 0.6f;
  out.push_back(Finish("Tga24/CarBody.tga", CarBody(), opaque));
  out.push_back(Finish("Tga24/CarGlass.tga", CarGlass(), opaque));
  out.push_back(Finish("Tga24/CarWheel.tga", CarWheel(), opaque));
  Reduce keyed;
  keyed.dither = 0.3f;
  keyed.key = 0;
  out.push_back(Finish("Tga24/Feuil2.tga", Leaves(), keyed));
  out.push_back(Finish("Tga24/Fence.tga", Fence(), keyed));
}

}  // namespace assetgen
