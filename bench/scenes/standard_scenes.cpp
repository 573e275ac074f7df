#include "bench/scenes/standard_scenes.h"

#include <cmath>

using namespace tessalo;

namespace standard_scenes {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kAlong = 100;  // segments along the curve
constexpr int32_t kAround = 10;  // segments around the tube
constexpr double kTubeRadius = 0.45;
constexpr double kKnotDistance = 6.5;  // scene units in front of the camera
constexpr double kQuadDistance = 4.0;
constexpr double kQuadMargin = 1.02;   // the quad is 2 % larger than the view

struct V3 {
  double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Unit(V3 a) { return (1.0 / std::sqrt(Dot(a, a))) * a; }

// The (2,3) torus knot's centre curve.
V3 Curve(double t) {
  const double r = 2 + std::cos(3 * t);
  return {r * std::cos(2 * t), r * std::sin(2 * t), std::sin(3 * t)};
}

void AddVertex(Geometry& g, V3 p, double u, double v) {
  g.position.push_back(int32_t(std::lround(p.x * kUnit)));
  g.position.push_back(int32_t(std::lround(p.y * kUnit)));
  g.position.push_back(int32_t(std::lround(p.z * kUnit)));
  g.uv.push_back(int16_t(std::lround(u * 256)));
  g.uv.push_back(int16_t(std::lround(v * 256)));
}

void AddFace(Geometry& g, int32_t a, int32_t b, int32_t c, uint8_t shade) {
  g.faces.insert(g.faces.end(), {a, b, c});
  g.faceShade.push_back(shade);
}

V3 VertexAt(const Geometry& g, int32_t i) {
  return {double(g.position[3 * i]), double(g.position[3 * i + 1]),
          double(g.position[3 * i + 2])};
}

// A tube of 101 x 11 vertices (the seams duplicated) around the curve, in
// the curve's own frame: the tangent, the normalised second difference as
// normal and their cross product as binormal. u = 16 i / 100 and v = j / 10
// texture repeats.
Geometry Knot() {
  Geometry g;
  const double h = 2 * kPi / kAlong;
  for (int32_t i = 0; i <= kAlong; ++i) {
    const double t = h * i;
    const V3 c = Curve(t), before = Curve(t - h), after = Curve(t + h);
    const V3 tangent = Unit(after - before);
    const V3 normal = Unit(after - 2.0 * c + before);
    const V3 binormal = Unit(Cross(tangent, normal));
    for (int32_t j = 0; j <= kAround; ++j) {
      const double a = 2 * kPi * j / kAround;
      const V3 p = c + kTubeRadius * (std::cos(a) * normal + std::sin(a) * binormal);
      AddVertex(g, p, 16.0 * i / kAlong, double(j) / kAround);
    }
  }
  // Two triangles per quad of the grid, wound so that the outside faces the
  // viewer counter-clockwise; the winding of the first face decides for all.
  const auto at = [](int32_t i, int32_t j) { return i * (kAround + 1) + j; };
  const V3 a = VertexAt(g, at(0, 0)), b = VertexAt(g, at(1, 0)), c = VertexAt(g, at(1, 1));
  const bool outward = Dot(Cross(b - a, c - a), a - kUnit * Curve(0)) > 0;
  for (int32_t i = 0; i < kAlong; ++i) {
    for (int32_t j = 0; j < kAround; ++j) {
      const int32_t p = at(i, j), q = at(i + 1, j), r = at(i + 1, j + 1), s = at(i, j + 1);
      // The flat knot's colour: the quads in a checker of two shades, the
      // second triangle of each a little darker.
      const uint8_t shade = ((i + j) & 1) ? 150 : 250;
      if (outward) {
        AddFace(g, p, q, r, shade);
        AddFace(g, p, r, s, uint8_t(shade - 40));
      } else {
        AddFace(g, p, r, q, shade);
        AddFace(g, p, s, r, uint8_t(shade - 40));
      }
    }
  }
  return g;
}

// Two triangles facing the camera, 2 % larger than the view at depth 4, the
// texture repeated 2 times across and 2.67 times down (square texels).
Geometry Quad() {
  Geometry g;
  const double hx = kQuadMargin * 120.0 / kFocalLength * kQuadDistance;
  const double hy = kQuadMargin * 160.0 / kFocalLength * kQuadDistance;
  const double across = 2.0, down = 2.0 * 320 / 240;
  AddVertex(g, {-hx, hy, 0}, 0, 0);         // top left
  AddVertex(g, {-hx, -hy, 0}, 0, down);     // bottom left
  AddVertex(g, {hx, -hy, 0}, across, down);  // bottom right
  AddVertex(g, {hx, hy, 0}, across, 0);      // top right
  AddFace(g, 0, 1, 2, 255);
  AddFace(g, 0, 2, 3, 255);
  return g;
}

}  // namespace

bool SceneFromName(const std::string& name, Scene& scene) {
  for (Scene s : {Scene::kKnotTextured, Scene::kKnotPerspective, Scene::kKnotFlat,
                  Scene::kQuadTextured}) {
    if (name == SceneName(s)) {
      scene = s;
      return true;
    }
  }
  return false;
}

const char* SceneName(Scene scene) {
  switch (scene) {
    case Scene::kKnotTextured:
      return "knot-textured";
    case Scene::kKnotPerspective:
      return "knot-perspective";
    case Scene::kKnotFlat:
      return "knot-flat";
    case Scene::kQuadTextured:
      return "quad-textured";
  }
  return "?";
}

bool Textured(Scene scene) { return scene != Scene::kKnotFlat; }

Geometry SceneGeometry(Scene scene) { return scene == Scene::kQuadTextured ? Quad() : Knot(); }

std::vector<uint8_t> CheckerTexture() {
  std::vector<uint8_t> texels(size_t(kTextureSide) * kTextureSide);
  for (int32_t y = 0; y < kTextureSide; ++y) {
    for (int32_t x = 0; x < kTextureSide; ++x) {
      const int32_t sx = x / 16, sy = y / 16;
      uint8_t index;
      if (x % 16 == 0 || y % 16 == 0) {
        index = 0xFF;  // white grid line
      } else if ((sx + sy) & 1) {
        index = uint8_t(0xC0 | sx << 3 | 1);  // red, green rising to the right
      } else {
        index = uint8_t(sy << 3 | 6);  // blue, green rising downwards
      }
      texels[size_t(y) * kTextureSide + x] = index;
    }
  }
  return texels;
}

Transform FrameTransform(Scene scene, int32_t frame) {
  Transform t{};
  if (scene == Scene::kQuadTextured) {
    t.m[0] = t.m[4] = t.m[8] = 16384;
    t.tz = int32_t(std::lround(-kQuadDistance * kUnit));
    return t;
  }
  // RotY(0.7 + 0.031 f) RotX(0.3 + 0.017 f), placed 6.5 units in front.
  const double a = 0.7 + 0.031 * frame, b = 0.3 + 0.017 * frame;
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  const double rotation[3][3] = {{ca, sa * sb, sa * cb}, {0, cb, -sb}, {-sa, ca * sb, ca * cb}};
  // m[3 col + row]: the images of the model's axes.
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t col = 0; col < 3; ++col)
      t.m[3 * col + row] = int32_t(std::lround(rotation[row][col] * 16384));
  t.tz = int32_t(std::lround(-kKnotDistance * kUnit));
  return t;
}

}  // namespace standard_scenes
