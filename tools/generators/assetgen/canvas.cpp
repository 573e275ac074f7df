// The asset generator's drawing surface (canvas.h). Host tool: the standard
// library and the tools' palette colour.
#include "tools/generators/assetgen/canvas.h"

#include <algorithm>
#include <utility>

#include "tools/lib/files/image_files.h"

namespace assetgen {

// Draws pictures in floating point and turns them into one-byte colour indices. The shape builders
// return point tests with bounding boxes, and Union, Minus and Shift capture their operands by
// copy, so a combined shape outlives them. Paint samples a shape within its box and blends into
// the pixel and alpha arrays, which Blit also updates. Noise, Fbm and Cells take their variation
// from Hash alone, so equal seeds give equal textures. ToIndices is the last step: it reads colour
// and alpha and leaves the canvas unchanged.
Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }

Shape Circle(float cx, float cy, float r) {
  return {[=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
          cx - r, cy - r, cx + r, cy + r};
}

Shape Ellipse(float cx, float cy, float rx, float ry, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  // The larger radius bounds the ellipse at every angle, so the box needs no rotation.
  const float m = std::max(rx, ry);
  return {[=](float x, float y) {
            const float dx = x - cx, dy = y - cy;
            // Turns the offset into the ellipse's own axes and divides by the radii, which must
            // not be zero.
            const float u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
            return u * u + v * v <= 1;
          },
          cx - m, cy - m, cx + m, cy + m};
}

Shape Rect(float x0, float y0, float x1, float y1) {
  return {[=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, x0, y0, x1,
          y1};
}

Shape RoundRect(float x0, float y0, float x1, float y1, float radius) {
  return {[=](float x, float y) {
            if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
            // Measures from the nearest point of the rectangle inset by radius: the distance is
            // zero inside it, so only the corners are rounded. The radius may be at most half the
            // shorter side, as std::clamp needs ordered limits.
            const float cx = std::clamp(x, x0 + radius, x1 - radius);
            const float cy = std::clamp(y, y0 + radius, y1 - radius);
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
          },
          x0, y0, x1, y1};
}

Shape Polygon(std::vector<float> xy) {
  // An empty list leaves this box inverted, so Paint visits no pixels.
  float bx0 = 1e9f, by0 = 1e9f, bx1 = -1e9f, by1 = -1e9f;
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    bx0 = std::min(bx0, xy[i]), bx1 = std::max(bx1, xy[i]);
    by0 = std::min(by0, xy[i + 1]), by1 = std::max(by1, xy[i + 1]);
  }
  // The bounds are taken before this move, which hands the coordinates over to the predicate.
  Shape s{[xy = std::move(xy)](float x, float y) {
    bool inside = false;
    const size_t n = xy.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
      // An edge counts when its ends lie on different sides of y. Horizontal edges fail that test,
      // which also keeps yj - yi from being zero in the division.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  }};
  s.x0 = bx0, s.y0 = by0, s.x1 = bx1, s.y1 = by1;
  return s;
}

Shape Segment(float x0, float y0, float x1, float y1, float halfWidth) {
  Shape s{[=](float x, float y) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    // Projects the point onto the line; a segment of zero length uses t = 0 and becomes a disc.
    float t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
    // Limiting t to the two ends gives the stroke round caps.
    t = std::clamp(t, 0.0f, 1.0f);
    const float px = x0 + t * dx - x, py = y0 + t * dy - y;
    return px * px + py * py <= halfWidth * halfWidth;
  }};
  s.x0 = std::min(x0, x1) - halfWidth, s.x1 = std::max(x0, x1) + halfWidth;
  s.y0 = std::min(y0, y1) - halfWidth, s.y1 = std::max(y0, y1) + halfWidth;
  return s;
}

Shape Union(Shape a, Shape b) {
  return {[=](float x, float y) { return a(x, y) || b(x, y); }, std::min(a.x0, b.x0),
          std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Shape Minus(Shape a, Shape b) {
  // Removing b can only shrink a, so a's box still holds.
  return {[=](float x, float y) { return a(x, y) && !b(x, y); }, a.x0, a.y0, a.x1, a.y1};
}

Shape Shift(Shape a, float dx, float dy) {
  // The test point moves back by the offset while the box moves forward.
  return {[=](float x, float y) { return a(x - dx, y - dy); }, a.x0 + dx, a.y0 + dy, a.x1 + dx,
          a.y1 + dy};
}

Canvas::Canvas(int width, int height, Colour fill, float alpha)
    : width_(width), height_(height), pixels_(size_t(width) * height, fill),
      alpha_(size_t(width) * height, alpha) {}

void Canvas::Paint(const Shape& shape, Colour colour, float opacity) {
  Paint(shape, [colour](float, float) { return colour; }, opacity);
}

void Canvas::Paint(const Shape& shape, const std::function<Colour(float, float)>& colour,
                   float opacity) {
  // Limiting the box before the cast keeps the huge default bounds from mattering; the loops then
  // stay on the canvas.
  const int xa = std::max(0, int(std::floor(std::max(-1.0f, shape.x0))));
  const int ya = std::max(0, int(std::floor(std::max(-1.0f, shape.y0))));
  const int xb = std::min(width_, int(std::ceil(std::min(1e6f, shape.x1))) + 1);
  const int yb = std::min(height_, int(std::ceil(std::min(1e6f, shape.y1))) + 1);
  for (int y = ya; y < yb; ++y) {
    for (int x = xa; x < xb; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (shape(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4)) ++hits;
      // Without this skip, a missed pixel of zero alpha would make total zero and be divided by
      // it.
      if (hits == 0) continue;
      const float cover = hits / 16.0f * opacity;
      const Colour c = colour(x + 0.5f, y + 0.5f);
      Colour& p = at(x, y);
      float& a = alpha_[size_t(y) * width_ + x];
      // Old colour counts by the alpha left under the paint. With alpha 1 and cover 0.5 both
      // colours weigh 0.5; with alpha 0 the pixel takes the new colour unmixed and alpha becomes
      // 0.5.
      const float keep = a * (1 - cover);
      const float total = keep + cover;
      p = {(p.r * keep + c.r * cover) / total, (p.g * keep + c.g * cover) / total,
           (p.b * keep + c.b * cover) / total};
      a = total;
    }
  }
}

void Canvas::PaintTiled(const Shape& shape, Colour colour, float opacity) {
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      // On a canvas 64 wide, a circle at x = 62 with radius 5 reaches 67; its copy at i = -1 spans
      // -7 to 3 and fills the left edge. One canvas size of overhang is covered each way.
      const Shape s = Shift(shape, float(i * width_), float(j * height_));
      if (s.x1 < 0 || s.y1 < 0 || s.x0 > width_ || s.y0 > height_) continue;
      Paint(s, colour, opacity);
    }
}

// Alpha is left as it was.
void Canvas::Apply(const std::function<void(float, float, Colour&)>& f) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) f(x + 0.5f, y + 0.5f, at(x, y));
}

void Canvas::Blit(const Canvas& other, int ox, int oy) {
  for (int y = 0; y < other.height(); ++y) {
    for (int x = 0; x < other.width(); ++x) {
      const int tx = ox + x, ty = oy + y;
      if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
      const float a = other.alpha(x, y);
      // Blends by the source alpha alone; unlike Paint, the alpha already here does not weigh in.
      at(tx, ty) = Mix(at(tx, ty), other.at(x, y), std::min(1.0f, a));
      float& d = alpha_[size_t(ty) * width_ + tx];
      d = std::max(d, a);
    }
  }
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
  // Unsigned arithmetic wraps, so results are the same on every platform. The added constants keep
  // zero b and c from dropping out.
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x1B873593u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// The 24 bits kept fit a float exactly, so the result stays below 1.
float Hash01(uint32_t a, uint32_t b, uint32_t c) { return (Hash(a, b, c) >> 8) / 16777216.0f; }

namespace {

// The second remainder handles negatives: -1 with period 4 gives -1, then 3. The period must be
// positive.
int Wrap(int v, int period) { return ((v % period) + period) % period; }

// The slope is zero at 0 and 1, so neighbouring lattice cells join without a crease.
float Smooth(float t) { return t * t * (3 - 2 * t); }

}  // namespace

float Noise(float x, float y, int period, uint32_t seed) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = Smooth(x - x0), fy = Smooth(y - y0);
  auto lattice = [&](int i, int j) {
    return Hash01(uint32_t(Wrap(i, period)), uint32_t(Wrap(j, period)), seed);
  };
  const float a = lattice(x0, y0), b = lattice(x0 + 1, y0);
  const float c = lattice(x0, y0 + 1), d = lattice(x0 + 1, y0 + 1);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

float Fbm(float x, float y, int baseCells, int octaves, uint32_t seed) {
  float sum = 0, weight = 0.5f, total = 0;
  int cells = baseCells;
  for (int o = 0; o < octaves; ++o) {
    // Scaling by cells and wrapping at cells makes every octave repeat over the same tile; the
    // seed step gives each its own lattice.
    sum += weight * Noise(x * cells, y * cells, cells, seed + o * 101);
    total += weight;
    weight *= 0.5f;
    cells *= 2;
  }
  // Three octaves weigh 0.5, 0.25 and 0.125, so dividing by 0.875 restores the 0..1 range. At
  // least one octave is needed.
  return sum / total;
}

float Cells(float x, float y, int cells, uint32_t seed, int* cellId, float* second) {
  const float px = x * cells, py = y * cells;
  const int cx = int(std::floor(px)), cy = int(std::floor(py));
  float best = 1e9f, next = 1e9f;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      const int gx = cx + i, gy = cy + j;
      // The hash takes wrapped cells so that opposite edges match, while the point's position uses
      // the unwrapped cell so that distances across the seam stay right.
      const uint32_t wx = uint32_t(Wrap(gx, cells)), wy = uint32_t(Wrap(gy, cells));
      const float fx = gx + 0.15f + 0.7f * Hash01(wx, wy, seed);
      const float fy = gy + 0.15f + 0.7f * Hash01(wx, wy, seed + 7);
      const float d = std::sqrt((fx - px) * (fx - px) + (fy - py) * (fy - py));
      if (d < best) {
        // The former nearest becomes the second nearest, so this must precede the update of best.
        next = best;
        best = d;
        if (cellId) *cellId = int(wy * uint32_t(cells) + wx);
      } else if (d < next) {
        next = d;
      }
    }
  }
  if (second) *second = next;
  return best;
}

uint8_t ColourIndex(int r, int g, int b) {
  // Keeps the top 2, 3 and 3 bits: 200, 100, 50 gives 192 + 24 + 1 = 217. Channels are expected in
  // 0..255.
  return uint8_t((r & 0xC0) | ((g >> 5) << 3) | (b >> 5));
}

Colour PaletteColour(uint8_t index) {
  const PaletteRgb c = PaletteRgbOf(index);
  return Rgb(c.r, c.g, c.b);
}

namespace {

// Levels the palette shows per channel: red 0x1F + 64k, green and blue 0x1F + 32k.
int ReduceChannel(float v, int step, int levels, float threshold) {
  // For v = 100 and step 32, pos is about 2.16: a threshold of 0.5 gives level 2, one of 0.1 gives
  // level 3.
  const float pos = (v - 31.0f) / step;
  if (pos <= 0) return 0;
  if (pos >= levels - 1) return levels - 1;
  const int k = int(std::floor(pos));
  return (pos - k) > threshold ? k + 1 : k;
}

constexpr int kBayer8[64] = {
    0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
    6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
    49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

// Squared distance is enough for comparing candidates.
float Distance(Colour a, Colour b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

}  // namespace

std::vector<uint8_t> ToIndices(const Canvas& canvas, const Reduce& reduce) {
  std::vector<uint8_t> out(size_t(canvas.width()) * canvas.height());
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      uint8_t& o = out[size_t(y) * canvas.width() + x];
      if (reduce.key >= 0 && canvas.alpha(x, y) < 0.5f) {
        o = uint8_t(reduce.key);
        continue;
      }
      // The threshold pattern repeats every 8 pixels. Dither 0 gives 0.5, plain rounding; 0.8
      // spreads it from about 0.11 to 0.89.
      const float t = 0.5f + reduce.dither * ((kBayer8[(y & 7) * 8 + (x & 7)] + 0.5f) / 64 - 0.5f);
      const Colour c = canvas.at(x, y);
      const int r = ReduceChannel(c.r, 64, 4, t);
      const int g = ReduceChannel(c.g, 32, 8, t);
      const int b = ReduceChannel(c.b, 32, 8, t);
      o = uint8_t(r << 6 | g << 3 | b);
      // The key is banned too, since an opaque pixel with that index would be taken for a
      // transparent one.
      const bool banned = std::find(reduce.avoid.begin(), reduce.avoid.end(), o) != reduce.avoid.end() ||
                          o == reduce.key;
      if (banned) {
        float best = 1e30f;
        uint8_t choice = o;
        for (int i = 0; i < 256; ++i) {
          if (i == reduce.key ||
              std::find(reduce.avoid.begin(), reduce.avoid.end(), i) != reduce.avoid.end())
            continue;
          // Compares with the undithered colour; on a tie the lowest index wins, and if every
          // index is excluded the banned one stays.
          const float d = Distance(PaletteColour(uint8_t(i)), c);
          if (d < best) best = d, choice = uint8_t(i);
        }
        o = choice;
      }
    }
  }
  return out;
}


}  // namespace assetgen
