// Drawing surface of the asset generator: a float RGB picture with coverage,
// anti-aliased shape painting, tileable noise, and the reduction to the
// engine's 256-colour RRGGGBBB arrangement (ordered dithering, key colours).
// Everything here is deterministic: no clocks, no library random generators.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Colour {
  float r = 0, g = 0, b = 0;
};

inline Colour Rgb(int r, int g, int b) { return {float(r), float(g), float(b)}; }
Colour Mix(Colour a, Colour b, float t);
Colour Scale(Colour a, float k);

// A shape is a predicate on a point in pixel units (pixel (x, y) covers
// [x, x+1) x [y, y+1), row 0 at the top) with a bounding box outside which
// it is false, so painting only visits the pixels it may cover.
struct Shape {
  std::function<bool(float x, float y)> inside;
  float x0 = -1e9f, y0 = -1e9f, x1 = 1e9f, y1 = 1e9f;
  bool operator()(float x, float y) const { return inside(x, y); }
};

Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry, float angle = 0);
Shape Rect(float x0, float y0, float x1, float y1);
Shape RoundRect(float x0, float y0, float x1, float y1, float radius);
Shape Polygon(std::vector<float> xy);  // x0, y0, x1, y1, ... (even-odd rule)
Shape Segment(float x0, float y0, float x1, float y1, float halfWidth);
Shape Union(Shape a, Shape b);
Shape Minus(Shape a, Shape b);
Shape Shift(Shape a, float dx, float dy);

class Canvas {
 public:
  Canvas(int width, int height, Colour fill = {}, float alpha = 1);

  int width() const { return width_; }
  int height() const { return height_; }
  Colour& at(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
  const Colour& at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
  float alpha(int x, int y) const { return alpha_[size_t(y) * width_ + x]; }
  void setAlpha(int x, int y, float a) { alpha_[size_t(y) * width_ + x] = a; }

  // Paints colour over the shape, 4 x 4 samples per pixel, with "over"
  // compositing so that edges against transparent pixels keep their colour.
  void Paint(const Shape& shape, Colour colour, float opacity = 1);
  // Same, with the colour computed per pixel centre.
  void Paint(const Shape& shape, const std::function<Colour(float, float)>& colour,
             float opacity = 1);
  // Paints the shape as if the canvas repeated in both directions, so that
  // textures made of strokes tile without seams.
  void PaintTiled(const Shape& shape, Colour colour, float opacity = 1);
  // Rewrites every pixel from its centre position and current colour.
  void Apply(const std::function<void(float x, float y, Colour& c)>& f);
  // Copies another canvas in at (x, y), opaque where it is opaque.
  void Blit(const Canvas& other, int x, int y);

 private:
  int width_, height_;
  std::vector<Colour> pixels_;
  std::vector<float> alpha_;
};

// Tileable value noise in 0..1: period cells across, so a texture made with
// period dividing its lattice repeats seamlessly.
float Noise(float x, float y, int period, uint32_t seed);
// Sum of octaves, each twice the frequency and half the weight; x, y in 0..1
// of the tile, baseCells lattice cells across at the first octave.
float Fbm(float x, float y, int baseCells, int octaves, uint32_t seed);
// Cell noise: distance to the nearest of one jittered point per cell
// (tileable, cells across the tile), in cell units; second receives the
// distance to the second nearest point (cell borders where they meet).
float Cells(float x, float y, int cells, uint32_t seed, int* cellId = nullptr,
            float* second = nullptr);
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
float Hash01(uint32_t a, uint32_t b = 0, uint32_t c = 0);

// Reduction to colour indices (RRGGGBBB).
struct Reduce {
  float dither = 0.8f;        // 0: nearest palette level, 1: full ordered dither
  int key = -1;               // index written where coverage < 0.5 (-1: none)
  std::vector<int> avoid;     // indices opaque pixels may not take
};

uint8_t ColourIndex(int r, int g, int b);
Colour PaletteColour(uint8_t index);
std::vector<uint8_t> ToIndices(const Canvas& canvas, const Reduce& reduce);

}  // namespace assetgen
