// Meshes of the demos, built in code and written in the ".msh" layout. Every
// face is wound counter-clockwise seen from outside (the side it shows), its
// texture coordinates are per corner in 1/256 of the texture, v upwards.
// Vertices are shared by position, so each file already holds the vertices
// the loader's weld would keep.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "tools/generators/assetgen/assets.h"
#include "tools/lib/meshfile/mesh_writer.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Unit(V3 a) { return a * (1 / std::sqrt(Dot(a, a))); }

struct UV {
  double u = 0, v = 0;  // in texture repeats (1 = 256)
};

class Builder {
 public:
  Builder(int16_t vertexFormat, int16_t faceFormat, std::vector<std::string> textures,
          bool share = true)
      : share_(share) {
    data_.vertexFormat = vertexFormat;
    data_.faceFormat = faceFormat;
    data_.textureNames = std::move(textures);
  }

  // Index of the vertex at p (times the builder's size factor, rounded),
  // shared with an earlier one there.
  int Vertex(V3 p) {
    p = p * size_;
    const std::array<int, 3> key = {int(std::lround(p.x)), int(std::lround(p.y)),
                                    int(std::lround(p.z))};
    if (share_) {
      auto it = lookup_.find(key);
      if (it != lookup_.end()) return it->second;
    }
    for (int k : key) {
      if (k < -32768 || k > 32767) throw std::runtime_error("vertex outside 16 bits");
      data_.vertices.push_back(int16_t(k));
    }
    positions_.push_back({double(key[0]), double(key[1]), double(key[2])});
    const int index = int(positions_.size()) - 1;
    lookup_[key] = index;
    return index;
  }

  // The vertices of a quad's four corners, made last corner first. The order
  // is spelled out because the order in which a call's arguments are worked
  // out differs between compilers and processors, and vertex numbers (so the
  // file's bytes) follow from it.
  std::array<int, 4> Corners(V3 a, V3 b, V3 c, V3 d) {
    const int id = Vertex(d), ic = Vertex(c), ib = Vertex(b), ia = Vertex(a);
    return {ia, ib, ic, id};
  }

  // A face showing towards outside, the side away from the point inside.
  void Face(int a, int b, int c, UV ta, UV tb, UV tc, int texture, V3 inside) {
    const V3 pa = positions_[a], pb = positions_[b], pc = positions_[c];
    inside = inside * size_;
    const V3 n = Cross(pb - pa, pc - pa);
    if (Dot(n, n) == 0) throw std::runtime_error("degenerate face");
    const V3 centre = (pa + pb + pc) * (1.0 / 3);
    if (Dot(n, centre - inside) < 0) std::swap(b, c), std::swap(tb, tc);
    for (int i : {a, b, c}) data_.faces.push_back(uint16_t(i));
    for (UV t : {ta, tb, tc}) {
      data_.texCoords.push_back(int16_t(std::lround(t.u * 256)));
      data_.texCoords.push_back(int16_t(std::lround(t.v * 256)));
    }
    if (data_.textureNames.size() > 1) data_.faceTextures.push_back(uint16_t(texture));
  }

  // A quad a b c d going round its edge, split along a-c.
  void Quad(int a, int b, int c, int d, UV ta, UV tb, UV tc, UV td, int texture, V3 inside) {
    Face(a, b, c, ta, tb, tc, texture, inside);
    Face(a, c, d, ta, tc, td, texture, inside);
  }

  // Same, with the face's outside given as a direction instead of a point.
  void FaceToward(int a, int b, int c, UV ta, UV tb, UV tc, int texture, V3 out) {
    const V3 centre = (Position(a) + Position(b) + Position(c)) * (1.0 / 3);
    Face(a, b, c, ta, tb, tc, texture, centre - out);
  }

  // Size factor for every later vertex (texture coordinates keep their units).
  void SetSize(double size) { size_ = size; }
  V3 Position(int i) const { return positions_[i] * (1 / size_); }
  int VertexCount() const { return int(positions_.size()); }
  int FaceCount() const { return int(data_.faces.size() / 3); }

  MeshFileData& data() { return data_; }

 private:
  bool share_;
  double size_ = 1;
  MeshFileData data_;
  std::vector<V3> positions_;
  std::map<std::array<int, 3>, int> lookup_;
};

OutputFile Finish(const std::string& name, Builder& b) {
  return {name, WriteMeshFile(b.data())};
}

// Torus knot (2, 3): 100 rings of 10 vertices along the curve, a tube with
// per-face texture coordinates (scales along the tube, once around it).
OutputFile TorusKnot() {
  // Vertices are not shared: the knot keeps exactly its 1000 vertices.
  Builder b(1, 2, {"Tga24/Knot.tga"}, false);
  const int along = 100, around = 10;
  const double scale = 32, tube = 12;
  auto curve = [&](double t) {
    const double r = 2 + std::cos(3 * t);
    return V3{r * std::cos(2 * t) * scale, r * std::sin(2 * t) * scale, -std::sin(3 * t) * scale};
  };
  // Rotation-minimising frame carried along the curve; the twist left at
  // the end is spread evenly so that the tube closes without a seam.
  std::vector<V3> point(along), tangent(along), normal(along);
  for (int i = 0; i < along; ++i) {
    const double t = 2 * kPi * i / along;
    point[i] = curve(t);
    tangent[i] = Unit(curve(t + 1e-4) - curve(t - 1e-4));
  }
  normal[0] = Unit(Cross(tangent[0], V3{0, 0, 1}));
  for (int i = 1; i <= along; ++i) {
    const V3 t = tangent[i % along];
    const V3 prev = normal[i - 1];
    const V3 n = Unit(prev - t * Dot(prev, t));
    if (i < along) normal[i] = n;
    else {
      const V3 n0 = normal[0];
      const double twist = std::atan2(Dot(Cross(n, n0), t), Dot(n, n0));
      for (int k = 1; k < along; ++k) {
        const double a = twist * k / along;
        const V3 tk = tangent[k], nk = normal[k], bk = Cross(tk, nk);
        normal[k] = nk * std::cos(a) + bk * std::sin(a);
      }
    }
  }
  std::vector<int> ring(along * around);
  for (int i = 0; i < along; ++i) {
    const V3 bi = Cross(tangent[i], normal[i]);
    for (int j = 0; j < around; ++j) {
      const double a = 2 * kPi * j / around;
      ring[i * around + j] = b.Vertex(point[i] + normal[i] * (tube * std::cos(a)) +
                                      bi * (tube * std::sin(a)));
    }
  }
  for (int i = 0; i < along; ++i) {
    for (int j = 0; j < around; ++j) {
      const int i1 = (i + 1) % along, j1 = (j + 1) % around;
      const UV t00{i * 0.25, j / double(around)}, t10{(i + 1) * 0.25, j / double(around)};
      const UV t11{(i + 1) * 0.25, (j + 1) / double(around)}, t01{i * 0.25, (j + 1) / double(around)};
      const V3 inside = (point[i] + point[i1]) * 0.5;
      b.Quad(ring[i * around + j], ring[i1 * around + j], ring[i1 * around + j1],
             ring[i * around + j1], t00, t10, t11, t01, 0, inside);
    }
  }
  return Finish("Mesh/TKnot2000.msh", b);
}

// Globe of 15 segments and 7 bands: 92 vertices, 180 faces, a shade per face.
OutputFile Globe() {
  Builder b(0, 3, {"Tga24/Planet.tga"});
  const int segments = 15, bands = 7;
  const double radius = 100;
  const int north = b.Vertex({0, radius, 0});
  std::vector<int> ring((bands - 1) * segments);
  for (int k = 1; k < bands; ++k) {
    const double lat = kPi / 2 - kPi * k / bands;
    for (int s = 0; s < segments; ++s) {
      const double lon = 2 * kPi * s / segments;
      ring[(k - 1) * segments + s] = b.Vertex({radius * std::cos(lat) * std::cos(lon), radius * std::sin(lat),
                                               -radius * std::cos(lat) * std::sin(lon)});
    }
  }
  const int south = b.Vertex({0, -radius, 0});
  auto at = [&](int k, int s) { return ring[(k - 1) * segments + s % segments]; };
  auto uv = [&](int k, double s) { return UV{s / segments, 1 - double(k) / bands}; };
  for (int s = 0; s < segments; ++s) {
    b.Face(north, at(1, s), at(1, s + 1), uv(0, s + 0.5), uv(1, s), uv(1, s + 1), 0, {});
    for (int k = 1; k < bands - 1; ++k)
      b.Quad(at(k, s), at(k + 1, s), at(k + 1, s + 1), at(k, s + 1), uv(k, s), uv(k + 1, s),
             uv(k + 1, s + 1), uv(k, s + 1), 0, {});
    b.Face(south, at(bands - 1, s + 1), at(bands - 1, s), uv(bands, s + 0.5),
           uv(bands - 1, s + 1), uv(bands - 1, s), 0, {});
  }
  b.data().shades.assign(b.FaceCount(), 255);
  return Finish("Mesh/Sph180.msh", b);
}

// Icosahedron divided once: 42 vertices, 80 faces, a shade per vertex.
OutputFile IcoSphere() {
  Builder b(1, 2, {"Tga24/Sun.tga"});
  const double radius = 110, g = (1 + std::sqrt(5.0)) / 2;
  std::vector<V3> p = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                       {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
  const int ico[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                          {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                          {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                          {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  auto onSphere = [&](V3 q) { return Unit(q) * radius; };
  auto mapping = [&](V3 q) {
    const V3 n = Unit(q);
    return UV{0.5 + std::atan2(n.z, n.x) / (2 * kPi), 0.5 + std::asin(n.y) / kPi};
  };
  for (const auto& f : ico) {
    const V3 a = p[f[0]], c1 = p[f[1]], c2 = p[f[2]];
    const V3 ab = (a + c1) * 0.5, bc = (c1 + c2) * 0.5, ca = (c2 + a) * 0.5;
    const V3 tris[4][3] = {{a, ab, ca}, {ab, c1, bc}, {ca, bc, c2}, {ab, bc, ca}};
    for (const auto& t : tris) {
      int idx[3];
      UV uv[3];
      for (int k = 0; k < 3; ++k) {
        idx[k] = b.Vertex(onSphere(t[k]));
        uv[k] = mapping(t[k]);
      }
      // Keep the three u values on one side of the seam; at a pole take
      // the middle of the other two.
      for (int k = 0; k < 3; ++k)
        for (int m = 0; m < 3; ++m)
          if (uv[m].u - uv[k].u > 0.5) uv[k].u += 1;
      for (int k = 0; k < 3; ++k)
        if (std::fabs(Unit(t[k]).y) > 0.999) uv[k].u = (uv[(k + 1) % 3].u + uv[(k + 2) % 3].u) / 2;
      b.Face(idx[0], idx[1], idx[2], uv[0], uv[1], uv[2], 0, {});
    }
  }
  b.data().shades.assign(b.VertexCount(), 255);
  return Finish("Mesh/Sph80.msh", b);
}

// Spinning top standing on its tip at the origin: tip, two rings of ten,
// crown: 22 vertices. Six painted textures, alternating round each band.
OutputFile SpinningTop() {
  std::vector<std::string> names;
  for (int k = 0; k < 6; ++k) names.push_back("Tga24/Top" + std::to_string(k) + ".tga");
  Builder b(1, 2, names);
  const int n = 10;
  const int tip = b.Vertex({0, 0, 0});
  int lower[n], upper[n];
  for (int s = 0; s < n; ++s) {
    const double a = 2 * kPi * s / n;
    lower[s] = b.Vertex({120 * std::cos(a), 90, -120 * std::sin(a)});
  }
  for (int s = 0; s < n; ++s) {
    const double a = 2 * kPi * (s + 0.5) / n;
    upper[s] = b.Vertex({80 * std::cos(a), 170, -80 * std::sin(a)});
  }
  const int crown = b.Vertex({0, 250, 0});
  const V3 inside{0, 125, 0};
  for (int s = 0; s < n; ++s) {
    const int s1 = (s + 1) % n;
    const double u0 = s * 0.4, u1 = (s + 1) * 0.4, um = (s + 0.5) * 0.4, un = (s + 1.5) * 0.4;
    b.Face(tip, lower[s], lower[s1], {um, 0}, {u0, 1}, {u1, 1}, 0 + s % 2, inside);
    b.Face(lower[s], upper[s], lower[s1], {u0, 0}, {um, 1}, {u1, 0}, 2 + s % 2, inside);
    b.Face(lower[s1], upper[s], upper[s1], {u1, 0}, {um, 1}, {un, 1}, 3 - s % 2, inside);
    b.Face(crown, upper[s1], upper[s], {(um + un) / 2, 1}, {un, 0}, {um, 0}, 4 + s % 2, inside);
  }
  return Finish("Mesh/Spindle.msh", b);
}

// A wall in a vertical plane with rectangular openings: the wall is cut along
// every opening edge into a grid and each cell outside the openings becomes a
// quad. at(a, y) gives the position of wall coordinate a at height y.
struct Opening {
  double a0, a1, y0, y1;
};

std::vector<int> Wall(Builder& b, const std::function<V3(double, double)>& at, double a0, double a1,
                      double height, const std::vector<Opening>& openings, int texture, V3 inside,
                      double repeat) {
  std::vector<double> as = {a0, a1}, ys = {0, height};
  for (const Opening& o : openings) {
    as.push_back(o.a0), as.push_back(o.a1), ys.push_back(o.y0), ys.push_back(o.y1);
  }
  std::sort(as.begin(), as.end());
  as.erase(std::unique(as.begin(), as.end()), as.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  for (size_t i = 0; i + 1 < as.size(); ++i) {
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      const double ma = (as[i] + as[i + 1]) / 2, my = (ys[j] + ys[j + 1]) / 2;
      bool open = false;
      for (const Opening& o : openings) open |= ma > o.a0 && ma < o.a1 && my > o.y0 && my < o.y1;
      if (open) continue;
      auto tex = [&](size_t ia, size_t jy) { return UV{as[ia] / repeat, ys[jy] / repeat}; };
      const std::array<int, 4> q = b.Corners(at(as[i], ys[j]), at(as[i + 1], ys[j]),
                                             at(as[i + 1], ys[j + 1]), at(as[i], ys[j + 1]));
      b.Quad(q[0], q[1], q[2], q[3], tex(i, j), tex(i + 1, j), tex(i + 1, j + 1), tex(i, j + 1),
             texture, inside);
    }
  }
  // The top edge, left to right, for the gable above it.
  std::vector<int> top;
  for (double a : as) top.push_back(b.Vertex(at(a, height)));
  return top;
}

// House of 88 vertices: brick walls with four windows and a glass door, a
// tiled gable roof, a chimney and a picket fence round it. Textures: 0 walls,
// 1 window glass, 2 stained glass of the door, 3 fence (keyed), 4 roof.
OutputFile House() {
  Builder b(1, 2, {"Tga24/Brick.tga", "Tga24/Window.tga", "Tga24/Stained.tga", "Tga24/Fence.tga",
                   "Tga24/Roof.tga"});
  b.SetSize(1.15);
  const double hx = 60, hz = 40, wallTop = 70, ridge = 110;
  const V3 centre{0, 40, 0};
  const double y1 = 25, y2 = 55, brick = 40;
  const std::vector<Opening> front = {{-48, -24, y1, y2}, {-9, 9, 0, y2}, {24, 48, y1, y2}};
  const std::vector<Opening> back = {{-15, 15, y1, y2}};
  const std::vector<Opening> side = {{-12, 12, y1, y2}};
  Wall(b, [&](double a, double y) { return V3{a, y, hz}; }, -hx, hx, wallTop, front, 0, centre, brick);
  Wall(b, [&](double a, double y) { return V3{-a, y, -hz}; }, -hx, hx, wallTop, back, 0, centre, brick);
  for (int s = -1; s <= 1; s += 2) {
    const std::vector<int> top = Wall(
        b, [&](double a, double y) { return V3{s * hx, y, -s * a}; }, -hz, hz, wallTop, side, 0,
        centre, brick);
    const int peak = b.Vertex({s * hx, ridge, 0});
    for (size_t i = 0; i + 1 < top.size(); ++i) {
      const V3 p0 = b.Position(top[i]), p1 = b.Position(top[i + 1]);
      b.Face(peak, top[i], top[i + 1], {0, ridge / brick}, {-s * p0.z / brick, wallTop / brick},
             {-s * p1.z / brick, wallTop / brick}, 0, centre);
    }
  }
  // Glass in the openings.
  auto pane = [&](V3 p00, V3 p10, V3 p11, V3 p01, int texture, double vRepeat) {
    const std::array<int, 4> q = b.Corners(p00, p10, p11, p01);
    b.Quad(q[0], q[1], q[2], q[3], {0, 0}, {1, 0}, {1, vRepeat}, {0, vRepeat}, texture, centre);
  };
  for (const Opening& o : front) {
    if (o.y0 > 0) {
      pane({o.a0, o.y0, hz}, {o.a1, o.y0, hz}, {o.a1, o.y1, hz}, {o.a0, o.y1, hz}, 1, 1);
      continue;
    }
    // The door: split where the window sills cut its sides, so that its
    // edges meet the wall's vertices there.
    const double vy = 2 / (o.y1 - o.y0);
    const std::array<int, 4> low =
        b.Corners({o.a0, 0, hz}, {o.a1, 0, hz}, {o.a1, y1, hz}, {o.a0, y1, hz});
    b.Quad(low[0], low[1], low[2], low[3], {0, 0}, {1, 0}, {1, y1 * vy}, {0, y1 * vy}, 2, centre);
    const std::array<int, 4> high =
        b.Corners({o.a0, y1, hz}, {o.a1, y1, hz}, {o.a1, o.y1, hz}, {o.a0, o.y1, hz});
    b.Quad(high[0], high[1], high[2], high[3], {0, y1 * vy}, {1, y1 * vy}, {1, 2}, {0, 2}, 2,
           centre);
  }
  for (const Opening& o : back)
    pane({-o.a0, o.y0, -hz}, {-o.a1, o.y0, -hz}, {-o.a1, o.y1, -hz}, {-o.a0, o.y1, -hz}, 1, 1);
  for (int s = -1; s <= 1; s += 2)
    for (const Opening& o : side)
      pane({s * hx, o.y0, -s * o.a0}, {s * hx, o.y0, -s * o.a1}, {s * hx, o.y1, -s * o.a1},
           {s * hx, o.y1, -s * o.a0}, 1, 1);
  // Roof: two slopes lying just above the gables, overhanging all round.
  const double rx = 68, lift = 2, eaveZ = 50, eaveY = ridge + lift - eaveZ;
  const int r0 = b.Vertex({-rx, ridge + lift, 0}), r1 = b.Vertex({rx, ridge + lift, 0});
  const double slope = std::sqrt(2.0) * eaveZ / brick;
  for (int s = -1; s <= 1; s += 2) {
    const int e0 = b.Vertex({-rx, eaveY, s * eaveZ}), e1 = b.Vertex({rx, eaveY, s * eaveZ});
    b.Quad(r0, r1, e1, e0, {0, slope}, {2 * rx / brick, slope}, {2 * rx / brick, 0}, {0, 0}, 4,
           {0, 0, 0});
  }
  // Chimney on the back slope, its foot hidden under the tiles.
  const double cx0 = 22, cx1 = 34, cz0 = -26, cz1 = -14, foot = 82, head = 124;
  const V3 inChimney{28, 100, -20};
  int c[8];
  for (int k = 0; k < 8; ++k)
    c[k] = b.Vertex({k & 1 ? cx1 : cx0, k & 4 ? head : foot, k & 2 ? cz1 : cz0});
  const double cw = 12 / brick, ch = (head - foot) / brick;
  b.Quad(c[0], c[1], c[5], c[4], {0, 0}, {cw, 0}, {cw, ch}, {0, ch}, 0, inChimney);
  b.Quad(c[2], c[3], c[7], c[6], {0, 0}, {cw, 0}, {cw, ch}, {0, ch}, 0, inChimney);
  b.Quad(c[0], c[2], c[6], c[4], {0, 0}, {cw, 0}, {cw, ch}, {0, ch}, 0, inChimney);
  b.Quad(c[1], c[3], c[7], c[5], {0, 0}, {cw, 0}, {cw, ch}, {0, ch}, 0, inChimney);
  b.Quad(c[4], c[5], c[7], c[6], {0, 0}, {cw, 0}, {cw, cw}, {0, cw}, 0, inChimney);
  // Fence: four runs on the ground, shown from both sides.
  const double fx = 78, fz = 60, fh = 22, picket = 40;
  const V3 corners[4] = {{-fx, 0, fz}, {fx, 0, fz}, {fx, 0, -fz}, {-fx, 0, -fz}};
  for (int k = 0; k < 4; ++k) {
    const V3 p = corners[k], q = corners[(k + 1) % 4];
    const double len = std::sqrt(Dot(q - p, q - p)) / picket;
    const std::array<int, 4> run = b.Corners(p, q, q + V3{0, fh, 0}, p + V3{0, fh, 0});
    b.Quad(run[0], run[1], run[2], run[3], {0, 0}, {len, 0}, {len, 1}, {0, 1}, 3, centre);
  }
  if (b.VertexCount() != 88) throw std::runtime_error("house: vertex count");
  return Finish("Mesh/Home0.msh", b);
}

// Car: a body from a side profile, a cabin of glass with a roof, four wheels.
// Textures: 0 body atlas (side, front, back, plain paint), 1 glass, 2 wheel.
OutputFile Car() {
  Builder b(1, 2, {"Tga24/CarBody.tga", "Tga24/CarGlass.tga", "Tga24/CarWheel.tga"});
  // Atlas quarters, in texture units (0.5 = one quarter's side).
  const UV side{0, 0.5}, front{0.5, 0.5}, rear{0, 0}, plain{0.5, 0};
  auto inQuarter = [](UV q, double s, double t) {
    return UV{q.u + 0.02 + s * 0.46, q.v + 0.02 + t * 0.46};
  };
  // Body profile in x, y (counter-clockwise seen from +z), extruded to z = +-70.
  const double bz = 70;
  const std::vector<V3> profile = {{-160, 18, 0}, {160, 18, 0}, {160, 56, 0},
                                   {58, 68, 0},   {-120, 70, 0}, {-160, 62, 0}};
  const V3 inBody{0, 44, 0};
  const size_t n = profile.size();
  std::vector<int> left(n), right(n);
  for (size_t i = 0; i < n; ++i) {
    right[i] = b.Vertex({profile[i].x, profile[i].y, bz});
    left[i] = b.Vertex({profile[i].x, profile[i].y, -bz});
  }
  auto sideUV = [&](const V3& p, double dir) {
    return inQuarter(side, dir > 0 ? (p.x + 160) / 320 : (160 - p.x) / 320, (p.y - 18) / 54);
  };
  for (size_t i = 1; i + 1 < n; ++i) {
    b.Face(right[0], right[i], right[i + 1], sideUV(profile[0], 1), sideUV(profile[i], 1),
           sideUV(profile[i + 1], 1), 0, inBody);
    b.Face(left[0], left[i], left[i + 1], sideUV(profile[0], -1), sideUV(profile[i], -1),
           sideUV(profile[i + 1], -1), 0, inBody);
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const V3 p = profile[i], q = profile[j];
    UV q0 = plain;
    if (p.x == 160 && q.x == 160) q0 = front;
    if (p.x == -160 && q.x == -160) q0 = rear;
    const bool across = q0.u != plain.u || q0.v != plain.v;
    // Front and back show their quarter across the width; the rest are paint.
    const UV a = across ? inQuarter(q0, 1, (p.y - 18) / 44) : inQuarter(q0, 0, 0);
    const UV bq = across ? inQuarter(q0, 1, (q.y - 18) / 44) : inQuarter(q0, 0, 1);
    const UV c = across ? inQuarter(q0, 0, (q.y - 18) / 44) : inQuarter(q0, 1, 1);
    const UV d = across ? inQuarter(q0, 0, (p.y - 18) / 44) : inQuarter(q0, 1, 0);
    b.Quad(right[i], right[j], left[j], left[i], a, bq, c, d, 0, inBody);
  }
  // Cabin: glass all round, a painted roof.
  const double cz = 56;
  const std::vector<V3> cabin = {{-114, 70, 0}, {54, 68.5, 0}, {12, 112, 0}, {-84, 112, 0}};
  const V3 inCabin{-30, 90, 0};
  int cr[4], cl[4];
  for (int i = 0; i < 4; ++i) {
    cr[i] = b.Vertex({cabin[i].x, cabin[i].y, cz});
    cl[i] = b.Vertex({cabin[i].x, cabin[i].y, -cz});
  }
  const UV g00{0, 0}, g10{1, 0}, g11{1, 1}, g01{0, 1};
  b.Quad(cr[0], cr[1], cr[2], cr[3], g00, g10, g11, g01, 1, inCabin);
  b.Quad(cl[0], cl[1], cl[2], cl[3], g00, g10, g11, g01, 1, inCabin);
  b.Quad(cr[1], cl[1], cl[2], cr[2], g00, g10, g11, g01, 1, inCabin);  // windscreen
  b.Quad(cr[3], cl[3], cl[0], cr[0], g00, g10, g11, g01, 1, inCabin);  // rear window
  b.Quad(cr[2], cl[2], cl[3], cr[3], inQuarter(plain, 0, 0), inQuarter(plain, 1, 0),
         inQuarter(plain, 1, 1), inQuarter(plain, 0, 1), 0, inCabin);
  // Wheels: ten-sided, the outer disc and the tread.
  const int spokes = 10;
  const double wr = 30, wy = 30;
  for (int w = 0; w < 4; ++w) {
    const double wx = w & 1 ? 100 : -100, s = w & 2 ? 1 : -1;
    const double outer = s * 76, inner = s * 52;
    const V3 centre{wx, wy, (outer + inner) / 2};
    const int hub = b.Vertex({wx, wy, outer});
    int ro[spokes], ri[spokes];
    for (int k = 0; k < spokes; ++k) {
      const double a = 2 * kPi * k / spokes;
      ro[k] = b.Vertex({wx + wr * std::cos(a), wy + wr * std::sin(a), outer});
      ri[k] = b.Vertex({wx + wr * std::cos(a), wy + wr * std::sin(a), inner});
    }
    for (int k = 0; k < spokes; ++k) {
      const int k1 = (k + 1) % spokes;
      const double a0 = 2 * kPi * k / spokes, a1 = 2 * kPi * (k + 1) / spokes;
      b.Face(hub, ro[k], ro[k1], {0.25, 0.5}, {0.25 + 0.22 * std::cos(a0), 0.5 + 0.44 * std::sin(a0)},
             {0.25 + 0.22 * std::cos(a1), 0.5 + 0.44 * std::sin(a1)}, 2, centre);
      b.Quad(ro[k], ro[k1], ri[k1], ri[k], {0.52, k / 5.0}, {0.52, (k + 1) / 5.0},
             {0.98, (k + 1) / 5.0}, {0.98, k / 5.0}, 2, centre);
    }
  }
  return Finish("Mesh/Car0.msh", b);
}

// Tree: a tapering six-sided trunk of bark and three crossed panels of
// leaves (Feuil2, transparent where there is no leaf) in two layers.
OutputFile Tree() {
  Builder b(1, 2, {"Tga24/Bark.tga", "Tga24/Feuil2.tga"});
  const int sides = 6;
  int low[sides], high[sides];
  for (int k = 0; k < sides; ++k) {
    const double a = 2 * kPi * k / sides;
    low[k] = b.Vertex({7 * std::cos(a), 0, 7 * std::sin(a)});
    high[k] = b.Vertex({3.5 * std::cos(a), 80, 3.5 * std::sin(a)});
  }
  for (int k = 0; k < sides; ++k) {
    const int k1 = (k + 1) % sides;
    b.Quad(low[k], low[k1], high[k1], high[k], {k / 3.0, 0}, {(k + 1) / 3.0, 0},
           {(k + 1) / 3.0, 2}, {k / 3.0, 2}, 0, {0, 40, 0});
  }
  struct Layer {
    double bottom, top, half, turn;
  };
  for (const Layer& l : {Layer{40, 120, 45, 0.0}, Layer{80, 140, 32, kPi / 6}}) {
    for (int k = 0; k < 3; ++k) {
      const double a = l.turn + kPi * k / 3;
      const V3 d{std::cos(a) * l.half, 0, std::sin(a) * l.half};
      const int p0 = b.Vertex(V3{0, l.bottom, 0} - d), p1 = b.Vertex(V3{0, l.bottom, 0} + d);
      const int p2 = b.Vertex(V3{0, l.top, 0} + d), p3 = b.Vertex(V3{0, l.top, 0} - d);
      const V3 side = Cross(d, V3{0, 1, 0});
      b.FaceToward(p0, p1, p2, {0, 0}, {1, 0}, {1, 1}, 1, side);
      b.FaceToward(p0, p2, p3, {0, 0}, {1, 1}, {0, 1}, 1, side);
    }
  }
  return Finish("Mesh/Tree.msh", b);
}

// Rolling land, 21 x 21 vertices 100 apart, one grass tile per cell.
OutputFile Land() {
  Builder b(1, 2, {"Tga24/Grass.tga"});
  const int n = 21;
  const double step = 100, half = (n - 1) * step / 2;
  auto height = [](double x, double z) {
    return 70 * std::sin(x / 310) * std::cos(z / 370) + 35 * std::sin((x + 2 * z) / 230) +
           20 * std::cos((x - z) / 150);
  };
  std::vector<int> v(n * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = i * step - half, z = j * step - half;
      v[j * n + i] = b.Vertex({x, height(x, z), z});
    }
  const V3 up{0, 1, 0};
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      const int a = v[j * n + i], c = v[j * n + i + 1], d = v[(j + 1) * n + i + 1], e = v[(j + 1) * n + i];
      const UV ta{0, 0}, tc{1, 0}, td{1, 1}, te{0, 1};
      if ((i + j) & 1) {
        b.FaceToward(a, c, d, ta, tc, td, 0, up);
        b.FaceToward(a, d, e, ta, td, te, 0, up);
      } else {
        b.FaceToward(a, c, e, ta, tc, te, 0, up);
        b.FaceToward(c, d, e, tc, td, te, 0, up);
      }
    }
  return Finish("Mesh/Land.msh", b);
}

}  // namespace

std::vector<OutputFile> MakeMeshes() {
  return {TorusKnot(), Globe(), IcoSphere(), SpinningTop(), House(), Car(), Tree(), Land()};
}

}  // namespace assetgen
