// Sprites and figures: pictures drawn on a transparent background that the
// reduction turns into the demo's key colour (199 for the bouncing sprites,
// 0 for the people and the tree of the scaled and depth-tested sprites).
#include <algorithm>
#include <cmath>

#include "tools/generators/assetgen/canvas.h"
#include "tools/generators/assetgen/pictures.h"

namespace assetgen {

namespace {

// Vertical light: top of the shape lighter, bottom darker.
std::function<Colour(float, float)> Lit(Colour base, float top, float bottom, float amount = 0.35f) {
  // Captures by value, because the returned function is called after Lit's arguments are gone. t
  // runs from 0 at top to 1 at bottom, so the default amount scales the base from 1.175 down to
  // 0.825. The max keeps a flat or inverted range from dividing by zero or a negative height.
  return [=](float, float y) {
    const float t = std::clamp((y - top) / std::max(1.0f, bottom - top), 0.0f, 1.0f);
    return Scale(base, 1 + amount * (0.5f - t));
  };
}

// The demo draws the bird without its key colour (as an opaque block), so
// the picture is a whole tile: the bird in a framed piece of sky.
Canvas Bird() {
  Canvas c(64, 32, Rgb(20, 40, 90), 1);                                         // frame
  c.Paint(Rect(1, 1, 63, 31), Rgb(235, 240, 250));
  c.Paint(Rect(2, 2, 62, 30), [](float, float y) {                              // sky
    return Mix(Rgb(120, 185, 245), Rgb(215, 235, 252), (y - 2) / 28);
  });
  c.Paint(Union(Union(Ellipse(12, 27, 9, 3.5f), Circle(16, 24.5f, 3.5f)), Ellipse(56, 7, 6, 2.5f)),
          Rgb(250, 252, 255), 0.85f);                                          // clouds
  const Colour blue = Rgb(50, 110, 220), dark = Rgb(30, 60, 160);
  // Parts are painted back to front. The tail reaches x = 20 while the body starts at 31 - 15 =
  // 16, so the body covers the joint.
  c.Paint(Polygon({20, 15, 3, 8, 5, 16, 3, 24, 20, 20}), dark);                 // tail
  c.Paint(Ellipse(31, 18, 15, 8), Lit(blue, 10, 26));                           // body
  c.Paint(Ellipse(32, 22, 10, 4), Rgb(220, 230, 250));                          // belly
  c.Paint(Circle(46, 13, 7), Lit(blue, 6, 20));                                 // head
  c.Paint(Polygon({51, 10, 61, 13.5f, 51, 16}), Rgb(250, 170, 30));             // beak
  c.Paint(Circle(48, 11.5f, 2.6f), Rgb(250, 250, 250));                         // eye
  c.Paint(Circle(48.8f, 11.5f, 1.4f), Rgb(20, 20, 30));
  // Painted after the body so that it lies on top: its lower edge at y 16 to 17 falls inside the
  // body, which spans 10 to 26.
  c.Paint(Polygon({22, 17, 38, 16, 30, 1, 17, 3}), Lit(Rgb(70, 140, 240), 1, 17));  // wing
  c.Paint(Segment(24, 12, 33, 5, 0.8f), dark);
  return c;
}

Canvas Heart() {
  Canvas c(32, 32, {}, 0);
  // The lobes and the point are joined into one shape before painting, so a single gradient runs
  // across the whole heart without seams.
  const Shape heart = Union(Union(Circle(10, 11, 7.5f), Circle(22, 11, 7.5f)),
                            Polygon({3, 13, 29, 13, 16, 29.5f}));
  c.Paint(heart, Lit(Rgb(225, 30, 50), 4, 29, 0.5f));
  c.Paint(Ellipse(9.5f, 8.5f, 3.5f, 2, -0.6f), Rgb(255, 200, 210));
  return c;
}

// A sitting frog seen from the front, centred on (cx, cy), s pixels per unit
// of a 64-pixel drawing.
void DrawFrog(Canvas& c, float cx, float cy, float s) {
  // X and Y map the 64-pixel drawing to the canvas, with drawing point (32, 36) landing on (cx,
  // cy). They convert positions only, so each radius has to be multiplied by s as well. At s =
  // 1.45 and cx = 62, X(9) is 62 - 23 * 1.45 = 28.65.
  auto X = [&](float x) { return cx + (x - 32) * s; };
  auto Y = [&](float y) { return cy + (y - 36) * s; };
  const Colour green = Rgb(70, 180, 60), dark = Rgb(40, 120, 40);
  c.Paint(Ellipse(X(9), Y(50), 8 * s, 10 * s), Lit(dark, Y(40), Y(60)));   // back legs
  c.Paint(Ellipse(X(55), Y(50), 8 * s, 10 * s), Lit(dark, Y(40), Y(60)));
  c.Paint(Ellipse(X(32), Y(40), 23 * s, 17 * s), Lit(green, Y(23), Y(57)));  // body
  c.Paint(Ellipse(X(32), Y(47), 13 * s, 9 * s), Rgb(190, 230, 120));       // belly
  // Draws the paired parts, mirrored about x = 32; the eyes sit at 20 and 44.
  for (int side = -1; side <= 1; side += 2) {
    const float ex = 32 + side * 12;
    c.Paint(Circle(X(ex), Y(21), 8.5f * s), Lit(green, Y(13), Y(29)));     // eyes
    c.Paint(Circle(X(ex), Y(20), 5.5f * s), Rgb(250, 250, 230));
    // The pupils shift outward with side, but the highlights below sit left of centre in both
    // eyes, as if lit from one direction.
    c.Paint(Circle(X(ex + side * 0.8f), Y(20.5f), 3 * s), Rgb(20, 30, 20));
    c.Paint(Circle(X(ex - 1.5f), Y(18.5f), 1.1f * s), Rgb(255, 255, 255));
    c.Paint(Ellipse(X(32 + side * 14), Y(58), 7 * s, 3.5f * s), Lit(green, Y(55), Y(62)));  // feet
    c.Paint(Circle(X(32 + side * 22), Y(38), 2 * s), dark);                 // spots
    c.Paint(Circle(X(32 + side * 18), Y(31), 1.5f * s), dark);
  }
  c.Paint(Polygon({X(20), Y(33), X(44), Y(33), X(42), Y(35.5f), X(32), Y(37), X(22), Y(35.5f)}),
          Rgb(120, 40, 40));  // mouth
}

Canvas Frog() {
  Canvas c(64, 64, {}, 0);
  // Centre (32, 36) and scale 1 make X and Y the identity, so the drawing's own coordinates apply.
  DrawFrog(c, 32, 36, 1);
  return c;
}

Canvas GlassSprite() {
  Canvas c(64, 64, {}, 0);
  c.Paint(RoundRect(1, 1, 63, 63, 9), [](float x, float y) {
    Colour p = Mix(Rgb(100, 200, 240), Rgb(40, 110, 200), (x + y) / 128);
    // Diagonal reflections that repeat every 64 along x + y. As 200 leaves 8 after division by 64,
    // the wide stripe (d from 40 to 50) lies at x + y from 32 to 42 and again from 96 to 106.
    const float d = std::fmod(x + y + 200, 64.0f);
    if (d > 40 && d < 50) p = Mix(p, Rgb(250, 250, 255), 0.75f);
    if (d > 54 && d < 57) p = Mix(p, Rgb(250, 250, 255), 0.6f);
    return p;
  });
  // Subtracting the inner rectangle leaves a rim 4 pixels wide. Its outer shape equals the fill's,
  // so the outline does not change.
  c.Paint(Minus(RoundRect(1, 1, 63, 63, 9), RoundRect(5, 5, 59, 59, 6)), Rgb(220, 240, 250));
  return c;
}

Canvas Ghost() {
  Canvas c(64, 64, {}, 0);
  // The circle spans x 11 to 53, the same as the polygon's straight sides, so head and sheet join
  // without a step. The hem alternates between y = 60 and y = 52 every 7 pixels.
  const Shape body = Union(Circle(32, 26, 21),
                           Polygon({11, 26, 53, 26, 53, 60, 46, 52, 39, 60, 32, 52, 25, 60,
                                    18, 52, 11, 60}));
  c.Paint(body, [](float x, float y) {
    // d is 0 on the centre line and 1 at the sides; squaring it keeps the middle pale and turns
    // the colour mostly near the edges, which makes the body look round.
    const float d = std::fabs(x - 32) / 21;
    return Mix(Rgb(250, 250, 255), Rgb(170, 190, 250), d * d + y / 200);
  });
  c.Paint(Ellipse(24, 24, 4, 6), Rgb(30, 30, 90));
  c.Paint(Ellipse(40, 24, 4, 6), Rgb(30, 30, 90));
  c.Paint(Circle(25.5f, 22, 1.5f), Rgb(250, 250, 255));
  c.Paint(Circle(41.5f, 22, 1.5f), Rgb(250, 250, 255));
  c.Paint(Ellipse(32, 39, 4, 5), Rgb(60, 40, 110));
  return c;
}

// top colours the arms as well as the shirt or dress. legs is used with a dress too, as the legs
// show below its hem at y = 46.
struct Outfit {
  Colour skin, hair, top, legs, shoes;
  bool dress;
  bool longHair;
};

// A person standing with the feet on the bottom row, 32 x 64.
Canvas Person(const Outfit& o) {
  Canvas c(32, 64, {}, 0);
  // Limbs come before the torso, which then hides the tops of the legs and the inner side of the
  // arms.
  c.Paint(Segment(13, 36, 12, 58, 3), Lit(o.legs, 36, 58));           // legs
  c.Paint(Segment(19, 36, 20, 58, 3), Lit(o.legs, 36, 58));
  c.Paint(Ellipse(11, 60.5f, 4.5f, 2.8f), o.shoes);                    // shoes
  c.Paint(Ellipse(21, 60.5f, 4.5f, 2.8f), o.shoes);
  c.Paint(Segment(9.5f, 19, 5.5f, 35, 2.3f), Lit(o.top, 17, 36));     // arms
  c.Paint(Segment(22.5f, 19, 26.5f, 35, 2.3f), Lit(o.top, 17, 36));
  c.Paint(Circle(5.3f, 37, 2.3f), o.skin);                             // hands
  c.Paint(Circle(26.7f, 37, 2.3f), o.skin);
  if (o.dress)
    c.Paint(Polygon({10, 16, 22, 16, 27, 46, 5, 46}), Lit(o.top, 16, 46));
  else
    c.Paint(RoundRect(8.5f, 16, 23.5f, 38, 3), Lit(o.top, 16, 38));
  c.Paint(Rect(14, 13, 18, 17), o.skin);                                // neck
  // Has to precede the head: the face covers the middle of this block and leaves hair at the sides
  // and down to the shoulders.
  if (o.longHair) c.Paint(RoundRect(9, 3, 23, 20, 5), o.hair);
  c.Paint(Circle(16, 9, 6), o.skin);                                    // head
  // Cutting away everything below y = 8.5 leaves a cap. Its radius is larger than the head's and
  // its centre higher, so it covers the top of the skull and leaves the face free.
  c.Paint(Minus(Circle(16, 8.2f, 6.4f), Rect(0, 8.5f, 32, 64)), o.hair);  // hair
  c.Paint(Circle(13.8f, 10, 0.9f), Rgb(40, 40, 60));                    // eyes
  c.Paint(Circle(18.2f, 10, 0.9f), Rgb(40, 40, 60));
  return c;
}

Canvas Tree0() {
  Canvas c(64, 128, {}, 0);
  // Brightest at x = 31, a little left of the trunk's middle, and fully dark 5 pixels away. The
  // trunk and branches come first so that the leaves cover their upper ends.
  c.Paint(Polygon({27, 128, 37, 128, 35, 70, 29, 70}), [](float x, float) {
    return Mix(Rgb(150, 100, 60), Rgb(80, 50, 30), std::fabs(x - 31) / 5);
  });
  c.Paint(Segment(32, 86, 44, 68, 2.2f), Rgb(110, 70, 40));
  c.Paint(Segment(31, 90, 20, 72, 2.2f), Rgb(110, 70, 40));
  // Leaf clumps, back ones first, lit from the top left.
  for (int i = 0; i < 60; ++i) {
    // The square root spreads the clumps evenly over the ellipse; a plain hash would crowd them at
    // the centre. A hash of 0.25 gives rr = 0.5, and half the radius encloses a quarter of the
    // area.
    const float a = Hash01(i, 7, 1) * 6.2832f, rr = std::sqrt(Hash01(i, 7, 2));
    const float x = 32 + std::cos(a) * rr * 22, y = 48 + std::sin(a) * rr * 34;
    const float r = 6 + Hash01(i, 7, 3) * 5;
    // The i / 150 term brightens later clumps by up to 0.39, and these are painted over the
    // earlier ones, which gives depth. The clamp holds the mixing weight within 0 to 1.
    const float light = std::clamp(0.5f + (32 - x) / 60 + (48 - y) / 90 + i / 150.0f, 0.0f, 1.0f);
    c.Paint(Circle(x, y, r), Mix(Rgb(30, 90, 30), Rgb(120, 200, 70), light));
  }
  return c;
}

Canvas FrogW() {
  Canvas c(128, 128);
  c.Apply([](float x, float y, Colour& p) {
    const float n = Fbm(x / 128, y / 128, 4, 4, 151);
    p = Mix(Rgb(20, 70, 150), Rgb(60, 140, 210), n);
    // Ripples around (20, 20), one about every 9 pixels (2 pi / 0.7). The 0.93 threshold keeps
    // only the crest, roughly one pixel wide, and the y limit confines them to the upper part.
    const float ring = std::sin(std::sqrt((x - 20) * (x - 20) + (y - 20) * (y - 20)) * 0.7f);
    if (ring > 0.93f && y < 60) p = Mix(p, Rgb(180, 220, 255), 0.6f);
  });
  // The wedge cuts the pad's notch, from its centre out to x = 122, where the ellipse ends.
  const Shape pad = Minus(Ellipse(66, 96, 56, 26), Polygon({66, 96, 122, 84, 122, 104}));
  c.Paint(pad, [](float x, float y) {
    // The sine of seven times the angle is zero at 14 directions in a full turn, which gives 14
    // darker rays from the pad's centre.
    const float vein = std::fabs(std::sin(std::atan2(y - 96, x - 66) * 7));
    return Mix(Rgb(50, 150, 50), Rgb(90, 200, 80), vein * 0.5f + (110 - y) / 60);
  });
  c.Paint(Circle(104, 30, 9), Rgb(250, 150, 200));  // a water-lily flower
  c.Paint(Circle(104, 30, 4), Rgb(250, 230, 80));
  // Drawn last so that the frog sits on the pad: its feet end near y = 107, and the pad reaches
  // down to 122.
  DrawFrog(c, 62, 70, 1.45f);
  return c;
}

}  // namespace

void AddSprites(std::vector<Picture>& out) {
  Reduce keyed;
  keyed.dither = 0.4f;
  // Finish is called without a transparent argument, so this key also becomes the pictures'
  // transparent index.
  keyed.key = 199;
  out.push_back(Finish("Tga24/Bird.tga", Bird(), keyed));
  out.push_back(Finish("Tga24/Heart.tga", Heart(), keyed));
  out.push_back(Finish("Tga24/Frog.tga", Frog(), keyed));
  out.push_back(Finish("Tga24/Glass.tga", GlassSprite(), keyed));
  out.push_back(Finish("Tga24/Ghostk.tga", Ghost(), keyed));

  // Index 0 is the transparent colour of these, so no drawn pixel may take it.
  Reduce figure;
  figure.dither = 0.3f;
  figure.key = 0;
  const Outfit outfits[5] = {
      {Rgb(240, 200, 160), Rgb(90, 60, 30), Rgb(220, 50, 40), Rgb(40, 60, 140), Rgb(60, 40, 30),
       false, false},
      {Rgb(200, 150, 110), Rgb(30, 30, 40), Rgb(60, 160, 80), Rgb(90, 80, 70), Rgb(120, 70, 40),
       false, false},
      {Rgb(250, 210, 180), Rgb(240, 200, 80), Rgb(240, 200, 60), Rgb(50, 50, 80), Rgb(200, 60, 60),
       true, true},
      {Rgb(140, 100, 70), Rgb(40, 30, 30), Rgb(80, 120, 230), Rgb(230, 230, 220), Rgb(40, 40, 50),
       false, false},
      {Rgb(245, 205, 170), Rgb(150, 70, 40), Rgb(200, 80, 200), Rgb(240, 230, 200),
       Rgb(90, 50, 110), true, true},
  };
  // The position in outfits becomes the digit in the file name, People0 to People4, so reordering
  // the table changes which figure each file holds.
  for (int i = 0; i < 5; ++i)
    out.push_back(Finish("Tga24/People" + std::to_string(i) + ".tga", Person(outfits[i]), figure));
  out.push_back(Finish("Tga24/Tree0.tga", Tree0(), figure));

  // FrogW fills its whole canvas, so key is left at its default here.
  Reduce picture;
  picture.dither = 0.6f;
  out.push_back(Finish("Tga24/FrogW.tga", FrogW(), picture));
}

}  // namespace assetgen
