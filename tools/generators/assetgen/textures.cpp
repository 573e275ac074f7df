// Surface textures: tileable pictures for the cube, the meshes and the land.
// Each repeats seamlessly in both directions (the span fillers wrap texture
// coordinates), so noise is periodic and strokes are painted tiled.
#include <algorithm>
#include <cmath>

#include "tools/generators/assetgen/canvas.h"
#include "tools/generators/assetgen/pictures.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265f;

Colour Add(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

// Planks of wood running top to bottom, grain wobbling along each plank.
Canvas Wood(int size) {
  Canvas c(size, size);
  const int planks = 4, w = size / planks;
  c.Apply([&](float x, float y, Colour& p) {
    const int plank = int(x) / w;
    const float u = x / size, v = y / size;
    const float wobble = Fbm(u, v, 2, 3, 11 + plank) * 9;
    const float grain = 0.5f + 0.5f * std::sin((x - plank * w + wobble + plank * 5) * 1.3f);
    const float fine = Fbm(u * 4, v, 8, 2, 19 + plank);
    const Colour light = plank % 2 ? Rgb(226, 166, 100) : Rgb(214, 150, 86);
    const Colour dark = Rgb(150, 90, 44);
    p = Mix(light, dark, std::pow(grain, 3.0f) * 0.8f + fine * 0.25f);
    if (int(x) % w == 0) p = Rgb(96, 56, 28);
    // One joint per plank where two boards meet end to end.
    const int joint = int(Hash01(plank, 3) * size);
    if (int(y) == joint) p = Rgb(110, 64, 32);
  });
  return c;
}

// Grass with blades, light and dark, and a few specks of earth.
Canvas Grass(int size, uint32_t seed, float blades) {
  Canvas c(size, size);
  c.Apply([&](float x, float y, Colour& p) {
    const float n = Fbm(x / size, y / size, 4, 4, seed);
    p = Mix(Rgb(50, 120, 36), Rgb(110, 190, 60), n);
  });
  const int count = int(size * size * blades / 40);
  for (int i = 0; i < count; ++i) {
    const float x = Hash01(i, seed, 1) * size, y = Hash01(i, seed, 2) * size;
    const float len = 2 + Hash01(i, seed, 3) * 4, lean = (Hash01(i, seed, 4) - 0.5f) * 3;
    const float tone = Hash01(i, seed, 5);
    const Colour col = tone < 0.45f ? Rgb(140, 220, 80) : tone < 0.9f ? Rgb(36, 96, 30)
                                                                       : Rgb(150, 110, 60);
    c.PaintTiled(Segment(x, y, x + lean, y - len, 0.5f), col, 0.9f);
  }
  return c;
}

// Pebbles and stones bedded in brown earth.
Canvas Earth(int size) {
  Canvas c(size, size);
  c.Apply([&](float x, float y, Colour& p) {
    const float u = x / size, v = y / size;
    int id = 0;
    float second = 0;
    const float d = Cells(u, v, 8, 41, &id, &second);
    const float n = Fbm(u, v, 8, 3, 43);
    const Colour earth = Mix(Rgb(120, 80, 44), Rgb(160, 112, 64), n);
    const float edge = second - d;
    if (edge < 0.12f) {
      p = Mix(Rgb(84, 56, 30), earth, edge / 0.12f);
      return;
    }
    const float tone = Hash01(id, 45);
    Colour stone = Mix(Rgb(150, 140, 126), Rgb(206, 190, 160), tone);
    if (Hash01(id, 46) < 0.3f) stone = Mix(stone, Rgb(170, 110, 70), 0.5f);
    // Light from the top left: lighter on the near side of each stone.
    const float lit = std::clamp((edge - 0.12f) * 3.0f, 0.0f, 1.0f);
    p = Mix(Scale(stone, 0.7f), stone, lit);
    p = Mix(p, earth, n * 0.25f);
  });
  return c;
}

// Pale cyan glass with a bevelled frame and diagonal reflections.
Canvas GlassPane(int size) {
  Canvas c(size, size);
  c.Apply([&](float x, float y, Colour& p) {
    const float u = x / size, v = y / size;
    p = Mix(Rgb(90, 170, 220), Rgb(150, 220, 250), v);
    const float streak = std::fmod(u + v + 10.0f, 1.0f);
    if (streak > 0.18f && streak < 0.26f) p = Mix(p, Rgb(240, 250, 255), 0.7f);
    if (streak > 0.31f && streak < 0.34f) p = Mix(p, Rgb(240, 250, 255), 0.5f);
    const float border = std::min(std::min(x, y), std::min(size - x, size - y));
    if (border < 5) p = Mix(Rgb(200, 210, 220), Rgb(120, 130, 150), border / 5);
  });
  return c;
}

// Woven linen with a tartan of red and green stripes.
Canvas Linen(int size) {
  Canvas c(size, size);
  const int thread = 4;
  auto stripe = [&](float t) {
    const int band = int(t) % (size / 2);
    if (band < 6) return Rgb(200, 50, 40);
    if (band >= 14 && band < 18) return Rgb(40, 120, 60);
    if (band >= 28 && band < 30) return Rgb(240, 220, 120);
    return Rgb(226, 210, 170);
  };
  c.Apply([&](float x, float y, Colour& p) {
    const int tx = int(x) / thread, ty = int(y) / thread;
    const bool warpOnTop = ((tx + ty) & 1) == 0;
    const float across = warpOnTop ? std::fmod(x, float(thread)) : std::fmod(y, float(thread));
    const float round = std::sin(across / thread * kPi);
    const Colour base = warpOnTop ? stripe(x) : stripe(y);
    p = Scale(base, 0.7f + 0.3f * round);
  });
  return c;
}

// Blue water with a bright net of caustics where the ripples focus light.
Canvas Water(int size) {
  Canvas c(size, size);
  c.Apply([&](float x, float y, Colour& p) {
    const float u = x / size, v = y / size;
    const float m = Fbm(u, v, 2, 3, 67);
    // Warp the cells a little so that the net wavers instead of being straight.
    const float wu = u + (Fbm(u, v, 4, 2, 61) - 0.5f) * 0.12f;
    const float wv = v + (Fbm(u, v, 4, 2, 63) - 0.5f) * 0.12f;
    float second = 0;
    const float d = Cells(wu, wv, 5, 65, nullptr, &second);
    const float net = std::clamp(1 - (second - d) / 0.14f, 0.0f, 1.0f);
    p = Mix(Rgb(20, 70, 160), Rgb(50, 130, 210), m);
    p = Mix(p, Rgb(170, 220, 255), net * net * 0.85f);
  });
  return c;
}

// Scales along the torus knot: gold rows with red edges.
Canvas Scales(int w, int h) {
  Canvas c(w, h);
  c.Apply([&](float x, float y, Colour& p) {
    const float cell = 16;
    const float row = std::floor(y / cell * 2);
    const float ox = std::fmod(row, 2.0f) * cell / 2;
    const float cx = std::floor((x + ox) / cell) * cell + cell / 2 - ox;
    const float cy = (row + 1) * cell / 2;
    const float dx = (x - cx) / (cell / 2), dy = (y - cy) / (cell / 2);
    const float d = std::sqrt(dx * dx + dy * dy);
    p = Mix(Rgb(250, 220, 90), Rgb(200, 60, 30), std::clamp(d * d, 0.0f, 1.0f));
    if (d > 0.92f) p = Rgb(120, 30, 20);
  });
  return c;
}

// A blue and green planet, longitude across, north pole at the top.
Canvas Planet(int w, int h) {
  Canvas c(w, h);
  c.Apply([&](float x, float y, Colour& p) {
    const float u = x / w, v = y / h;
    const float land = Fbm(u, v, 4, 5, 71);
    const float lat = std::fabs(v - 0.5f) * 2;
    if (land > 0.55f) {
      p = Mix(Rgb(70, 150, 50), Rgb(170, 140, 80), std::clamp((land - 0.55f) * 4, 0.0f, 1.0f));
    } else {
      p = Mix(Rgb(20, 60, 160), Rgb(40, 120, 210), land / 0.55f);
    }
    const float cloud = Fbm(u, v * 2, 4, 4, 73);
    if (cloud > 0.62f) p = Mix(p, Rgb(240, 240, 240), 0.7f);
    if (lat > 0.82f + Noise(u * 8, 0, 8, 75) * 0.08f) p = Rgb(236, 240, 250);
  });
  return c;
}

// The glowing sun of the two-sphere demo.
Canvas Sun(int size) {
  Canvas c(size, size);
  c.Apply([&](float x, float y, Colour& p) {
    const float n = Fbm(x / size, y / size, 4, 4, 81);
    p = Mix(Rgb(255, 140, 20), Rgb(255, 250, 140), n);
  });
  return c;
}

// Painted bands of the spinning top, one pattern per texture.
Canvas TopPaint(int size, int k) {
  Canvas c(size, size);
  c.Apply([&](float x, float y, Colour& p) {
    const float u = x / size, v = y / size;
    switch (k) {
      case 0:  // red and white stripes
        p = std::fmod(u * 8, 1.0f) < 0.5f ? Rgb(220, 40, 40) : Rgb(245, 240, 230);
        break;
      case 1:  // blue with yellow dots
        p = Rgb(40, 70, 200);
        break;
      case 2:  // green and yellow checks
        p = ((int(u * 4) + int(v * 4)) & 1) ? Rgb(60, 170, 60) : Rgb(240, 220, 60);
        break;
      case 3:  // orange zigzag
        p = std::fmod(v * 4 + std::fabs(std::fmod(u * 8, 2.0f) - 1) * 0.5f, 1.0f) < 0.5f
                ? Rgb(250, 150, 30)
                : Rgb(150, 40, 120);
        break;
      case 4:  // purple waves
        p = Mix(Rgb(120, 50, 200), Rgb(230, 150, 240),
                0.5f + 0.5f * std::sin((v * 3 + 0.15f * std::sin(u * 2 * kPi * 2)) * 2 * kPi));
        break;
      default:  // brushed metal tip
        p = Mix(Rgb(150, 150, 160), Rgb(230, 230, 240), Fbm(u * 8, v * 0.5f, 8, 2, 91));
        break;
    }
  });
  if (k == 1)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        c.PaintTiled(Circle((i + 0.5f + 0.5f * (j & 1)) * size / 4, (j + 0.5f) * size / 4,
                            size / 14.0f),
                     Rgb(250, 230, 60));
  return c;
}

// Brick wall: staggered courses, light mortar.
Canvas Brick(int size) {
  Canvas c(size, size);
  const int course = size / 8, brick = size / 4;
  c.Apply([&](float x, float y, Colour& p) {
    const int row = int(y) / course;
    const int shift = (row & 1) * brick / 2;
    const int col = ((int(x) + shift) / brick) % 4;
    const int bx = (int(x) + shift) % brick, by = int(y) % course;
    if (bx < 2 || by < 2) {
      p = Mix(Rgb(190, 184, 170), Rgb(150, 144, 130), Hash01(int(x), int(y), 101));
      return;
    }
    const float tone = Hash01(row, col, 103);
    const Colour base = Mix(Rgb(170, 70, 40), Rgb(210, 110, 60), tone);
    const float n = Fbm(x / size, y / size, 8, 3, 105);
    p = Mix(base, Scale(base, 0.7f), n * 0.6f);
    if (by == 2) p = Add(p, Rgb(20, 16, 10));
  });
  return c;
}

// Window: white frame and cross bars around light blue glass; drawn blended.
Canvas Window(int size) {
  Canvas c(size, size);
  c.Apply([&](float x, float y, Colour& p) {
    const float u = x / size, v = y / size;
    p = Mix(Rgb(120, 180, 230), Rgb(200, 230, 255), 1 - v);
    if (std::fmod(u + v * 0.6f + 10.0f, 1.0f) < 0.1f) p = Rgb(240, 250, 255);
    const float border = std::min(std::min(x, y), std::min(size - x, size - y));
    const bool bar = std::fabs(x - size / 2.0f) < 2 || std::fabs(y - size / 2.0f) < 2;
    if (border < 4 || bar) p = Rgb(250, 250, 240);
  });
  return c;
}

// Leaded stained glass: bright panes between dark lead lines.
Canvas Stained(int size) {
  Canvas c(size, size);
  const Colour panes[6] = {Rgb(230, 40, 40), Rgb(40, 80, 230), Rgb(250, 220, 40),
                           Rgb(40, 190, 70),  Rgb(170, 60, 210), Rgb(250, 140, 30)};
  c.Apply([&](float x, float y, Colour& p) {
    int id = 0;
    float second = 0;
    const float d = Cells(x / size, y / size, 4, 111, &id, &second);
    p = panes[Hash(id, 113) % 6];
    if (second - d < 0.09f) p = Rgb(50, 50, 60);
  });
  return c;
}

// Roof of rounded clay tiles: each row's rounded lower edges lie over the
// top of the row below, which is in shadow there.
Canvas Roof(int size) {
  Canvas c(size, size);
  const float tile = size / 8.0f;
  c.Apply([&](float x, float y, Colour& p) {
    const float row = std::floor(y / tile);
    const float ox = std::fmod(row, 2.0f) * tile / 2;
    const float column = std::floor((x + ox) / tile);
    const float lx = std::fmod(x + ox, tile) / tile - 0.5f;  // -0.5 .. 0.5 across
    const float ly = std::fmod(y, tile) / tile;               // 0 top .. 1 bottom
    const float edge = 0.72f + 0.28f * std::sqrt(std::max(0.0f, 1 - 4 * lx * lx));
    float tone = Hash01(int(column), int(row), 121);
    float across = lx, down = ly;
    float shadow = 1;
    if (ly > edge) {
      // The top of the tile below, shaded by the one above.
      const float ox2 = std::fmod(row + 1, 2.0f) * tile / 2;
      tone = Hash01(int(std::floor((x + ox2) / tile)), int(row + 1), 121);
      across = std::fmod(x + ox2, tile) / tile - 0.5f;
      down = 0;
      shadow = 0.55f;
    }
    const Colour base = Mix(Rgb(180, 70, 36), Rgb(230, 120, 60), tone);
    const float round = 0.7f + 0.45f * std::cos(across * kPi);
    p = Scale(base, round * shadow * (0.85f + 0.25f * down));
    if (std::fabs(ly - edge) < 0.06f) p = Rgb(100, 36, 20);
  });
  return c;
}

// Bark: ridges running up the trunk.
Canvas Bark(int w, int h) {
  Canvas c(w, h);
  c.Apply([&](float x, float y, Colour& p) {
    const float u = x / w, v = y / h;
    const float n = Fbm(u, v * 0.25f, 4, 4, 131);
    const float ridge = 0.5f + 0.5f * std::sin((u * 6 + n * 1.5f) * 2 * kPi);
    p = Mix(Rgb(70, 44, 26), Rgb(150, 106, 66), ridge * 0.8f + Fbm(u, v, 8, 2, 133) * 0.3f);
  });
  return c;
}

}  // namespace

void AddTextures(std::vector<Picture>& out) {
  Reduce tex;
  tex.dither = 0.7f;
  out.push_back(Finish("Tga24/Wood.tga", Wood(128), tex));
  out.push_back(Finish("Tga24/Gnd1.tga", Grass(128, 21, 1.0f), tex));
  out.push_back(Finish("Tga24/Gnd2.tga", Earth(128), tex));
  out.push_back(Finish("Tga24/Glass1.tga", GlassPane(128), tex));
  out.push_back(Finish("Tga24/Lin.tga", Linen(128), tex));
  out.push_back(Finish("Tga24/Water.tga", Water(128), tex));
  out.push_back(Finish("Tga24/Knot.tga", Scales(64, 64), tex));
  out.push_back(Finish("Tga24/Planet.tga", Planet(128, 64), tex));
  out.push_back(Finish("Tga24/Sun.tga", Sun(32), tex));
  for (int k = 0; k < 6; ++k)
    out.push_back(Finish("Tga24/Top" + std::to_string(k) + ".tga", TopPaint(64, k), tex));
  out.push_back(Finish("Tga24/Brick.tga", Brick(64), tex));
  out.push_back(Finish("Tga24/Window.tga", Window(64), tex));
  out.push_back(Finish("Tga24/Stained.tga", Stained(64), tex));
  out.push_back(Finish("Tga24/Roof.tga", Roof(64), tex));
  out.push_back(Finish("Tga24/Bark.tga", Bark(32, 64), tex));
  out.push_back(Finish("Tga24/Grass.tga", Grass(64, 141, 0.6f), tex));
}

}  // namespace assetgen
