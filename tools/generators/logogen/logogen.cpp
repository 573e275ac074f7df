// logogen: builds the menu logo, the word mark "TESSALO" extruded 34 units
// along y and lying in the x-z plane, and writes it as the constant vertex
// and face tables of demo/logo_data.cpp.
//
// The letters are drawn as simple polygons (some with one hole) in a letter
// frame 122 units high; rounded corners are arcs of a few segments. Each cap
// is triangulated by ear clipping (a hole is first joined to its outline by a
// bridge), each outline edge becomes a side quad. With n outline points, k
// polygons and h holes a cap has n - 2k + 2h triangles, so the mesh has 2n
// vertices and 2(n - 2k + 2h) + 2n faces; the outline is chosen so that this
// comes to the 226 vertices and 436 faces the menu reserves for its logo.
//
// Usage: logogen OUT.cpp
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/output_file.h"

namespace {

constexpr int kVertexCount = 226;
constexpr int kFaceCount = 436;
constexpr int kHalfDepth = 17;     // y range -17..17
constexpr int kOriginX = -303;     // left edge of the word mark
constexpr int kTopZ = 57;          // letter frame y = 0 (baseline) lies at z = 57

struct Point {
  long x, y;
};

// One corner of a letter outline: a point, or a rounded corner of radius r
// drawn with `segments` segments (segments + 1 points).
struct Corner {
  long x, y;
  double radius = 0;
  int segments = 0;
};

using Loop = std::vector<Point>;

struct Shape {
  Loop outer;               // counter-clockwise (y up)
  std::vector<Loop> holes;  // clockwise
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "logogen: %s\n", what);
  std::exit(1);
}

// Expands the corners of one closed outline into points, offset by (dx, 0).
Loop Expand(const std::vector<Corner>& corners, long dx) {
  Loop out;
  const size_t n = corners.size();
  for (size_t i = 0; i < n; ++i) {
    const Corner& c = corners[i];
    if (c.segments == 0 || c.radius <= 0) {
      out.push_back({c.x + dx, c.y});
      continue;
    }
    const Corner& a = corners[(i + n - 1) % n];
    const Corner& b = corners[(i + 1) % n];
    double ux = a.x - c.x, uy = a.y - c.y, wx = b.x - c.x, wy = b.y - c.y;
    const double ul = std::hypot(ux, uy), wl = std::hypot(wx, wy);
    ux /= ul, uy /= ul, wx /= wl, wy /= wl;
    const double half = std::acos(std::clamp(ux * wx + uy * wy, -1.0, 1.0)) / 2;
    const double tangent = c.radius / std::tan(half);
    const double bx = ux + wx, by = uy + wy, bl = std::hypot(bx, by);
    const double cx = c.x + bx / bl * c.radius / std::sin(half);
    const double cy = c.y + by / bl * c.radius / std::sin(half);
    const double p0x = c.x + ux * tangent, p0y = c.y + uy * tangent;
    const double p1x = c.x + wx * tangent, p1y = c.y + wy * tangent;
    double a0 = std::atan2(p0y - cy, p0x - cx), a1 = std::atan2(p1y - cy, p1x - cx);
    // Take the short way round from the first tangent point to the second.
    double sweep = a1 - a0;
    while (sweep > M_PI) sweep -= 2 * M_PI;
    while (sweep < -M_PI) sweep += 2 * M_PI;
    for (int s = 0; s <= c.segments; ++s) {
      const double t = a0 + sweep * s / c.segments;
      out.push_back({std::lround(cx + c.radius * std::cos(t)) + dx,
                     std::lround(cy + c.radius * std::sin(t))});
    }
  }
  return out;
}

long Cross(const Point& o, const Point& a, const Point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

long Area2(const Loop& loop) {
  long s = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const Point& p = loop[i];
    const Point& q = loop[(i + 1) % loop.size()];
    s += p.x * q.y - q.x * p.y;
  }
  return s;
}

// The word mark, letter frame: x from 0 to 610, y from 0 (baseline) to 122.
std::vector<Shape> WordMark() {
  std::vector<Shape> shapes;
  // "TE": the T's bar runs on into the E's top bar.
  shapes.push_back({Expand({{27, 0}, {49, 0}, {49, 100}, {88, 100}, {88, 0}, {156, 0},
                            {156, 22}, {110, 22}, {110, 50}, {148, 50}, {148, 72},
                            {110, 72}, {110, 100}, {156, 100}, {156, 122}, {0, 122},
                            {0, 100}, {27, 100}},
                           0),
                    {}});
  // "S", twice: bars 22 thick, round outer corners, softened inner ones.
  const std::vector<Corner> s = {{0, 0},           {76, 0, 30, 3},  {76, 72, 26, 3},
                                 {22, 72, 8, 1},   {22, 100, 8, 1}, {76, 100},
                                 {76, 122},        {0, 122, 30, 3}, {0, 50, 26, 3},
                                 {54, 50, 8, 1},   {54, 22, 8, 1},  {0, 22}};
  shapes.push_back({Expand(s, 168), {}});
  shapes.push_back({Expand(s, 256), {}});
  // "A": flat-topped, with a triangular counter above the crossbar.
  shapes.push_back({Expand({{0, 0}, {22, 0}, {30, 32}, {56, 32}, {64, 0}, {86, 0},
                            {55, 122, 8, 1}, {31, 122, 8, 1}},
                           344),
                    {Expand({{35, 52}, {43, 82}, {51, 52}}, 344)}});
  // "L".
  shapes.push_back({Expand({{0, 0}, {64, 0}, {64, 22}, {22, 22}, {22, 122}, {0, 122}}, 442),
                    {}});
  // "O": a rounded ring.
  shapes.push_back(
      {Expand({{0, 0, 34, 2}, {92, 0, 34, 2}, {92, 122, 34, 2}, {0, 122, 34, 2}}, 518),
       {Expand({{22, 20, 14, 1}, {22, 102, 14, 1}, {70, 102, 14, 1}, {70, 20, 14, 1}}, 518)}});
  return shapes;
}

// Segments pq and rs cross at a point that is not an end point of both.
bool ProperCross(const Point& p, const Point& q, const Point& r, const Point& s) {
  const long d1 = Cross(p, q, r), d2 = Cross(p, q, s);
  const long d3 = Cross(r, s, p), d4 = Cross(r, s, q);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) &&
         ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool Same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

// Inside or on the boundary of the counter-clockwise triangle abc.
bool InTriangle(const Point& p, const Point& a, const Point& b, const Point& c) {
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

struct Cap {
  std::vector<Point> points;           // all outline points, in index order
  std::vector<std::vector<int>> loops; // point indices of every loop
  std::vector<int> triangles;          // counter-clockwise, index triples
};

// Joins a hole into the outer index ring with a bridge that crosses no edge.
void Bridge(std::vector<int>& ring, const std::vector<int>& hole, const Cap& cap) {
  struct Pair {
    long d;
    size_t i, j;
  };
  std::vector<Pair> pairs;
  for (size_t i = 0; i < ring.size(); ++i)
    for (size_t j = 0; j < hole.size(); ++j) {
      const Point& a = cap.points[ring[i]];
      const Point& b = cap.points[hole[j]];
      pairs.push_back({(a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y), i, j});
    }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d < b.d; });
  for (const Pair& pr : pairs) {
    const Point& a = cap.points[ring[pr.i]];
    const Point& b = cap.points[hole[pr.j]];
    bool clear = true;
    for (const auto& loop : cap.loops)
      for (size_t e = 0; e < loop.size() && clear; ++e)
        if (ProperCross(a, b, cap.points[loop[e]], cap.points[loop[(e + 1) % loop.size()]]))
          clear = false;
    // The bridge must leave the outline into the letter, not outside it.
    const Point& prev = cap.points[ring[(pr.i + ring.size() - 1) % ring.size()]];
    const Point& next = cap.points[ring[(pr.i + 1) % ring.size()]];
    const bool convex = Cross(prev, a, next) > 0;
    const bool inside = convex ? (Cross(prev, a, b) > 0 && Cross(a, next, b) > 0)
                               : !(Cross(prev, a, b) <= 0 && Cross(a, next, b) <= 0);
    if (!clear || !inside) continue;
    std::vector<int> joined(ring.begin(), ring.begin() + pr.i + 1);
    for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(pr.j + k) % hole.size()]);
    joined.insert(joined.end(), ring.begin() + pr.i, ring.end());
    ring = joined;
    return;
  }
  Fail("no bridge for a hole");
}

void EarClip(std::vector<int> ring, Cap& cap) {
  const auto& P = cap.points;
  while (ring.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < ring.size() && !clipped; ++i) {
      const size_t n = ring.size();
      const int ia = ring[(i + n - 1) % n], ib = ring[i], ic = ring[(i + 1) % n];
      if (Cross(P[ia], P[ib], P[ic]) <= 0) continue;
      bool empty = true;
      for (size_t k = 0; k < n && empty; ++k) {
        const int ik = ring[k];
        if (ik == ia || ik == ib || ik == ic) continue;
        if (Same(P[ik], P[ia]) || Same(P[ik], P[ib]) || Same(P[ik], P[ic])) continue;
        if (InTriangle(P[ik], P[ia], P[ib], P[ic])) empty = false;
      }
      if (!empty) continue;
      cap.triangles.insert(cap.triangles.end(), {ia, ib, ic});
      ring.erase(ring.begin() + i);
      clipped = true;
    }
    if (!clipped) Fail("ear clipping found no ear");
  }
  if (Cross(P[ring[0]], P[ring[1]], P[ring[2]]) <= 0) Fail("degenerate last triangle");
  cap.triangles.insert(cap.triangles.end(), {ring[0], ring[1], ring[2]});
}

Cap Triangulate(const std::vector<Shape>& shapes, int& polygons, int& holes) {
  Cap cap;
  polygons = holes = 0;
  for (const Shape& shape : shapes) {
    if (Area2(shape.outer) <= 0) Fail("outline not counter-clockwise");
    std::vector<int> ring;
    for (const Point& p : shape.outer) {
      ring.push_back(int(cap.points.size()));
      cap.points.push_back(p);
    }
    cap.loops.push_back(ring);
    std::vector<std::vector<int>> holeRings;
    for (const Loop& hole : shape.holes) {
      if (Area2(hole) >= 0) Fail("hole not clockwise");
      std::vector<int> h;
      for (const Point& p : hole) {
        h.push_back(int(cap.points.size()));
        cap.points.push_back(p);
      }
      cap.loops.push_back(h);
      holeRings.push_back(h);
      ++holes;
    }
    for (const auto& h : holeRings) Bridge(ring, h, cap);
    EarClip(ring, cap);
    ++polygons;
  }
  return cap;
}

struct V3 {
  long x, y, z;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: logogen OUT.cpp\n");
    return 2;
  }
  int polygons = 0, holes = 0;
  const Cap cap = Triangulate(WordMark(), polygons, holes);
  const int n = int(cap.points.size());
  const int capTriangles = int(cap.triangles.size()) / 3;
  if (capTriangles != n - 2 * polygons + 2 * holes) Fail("cap triangle count");
  if (2 * n != kVertexCount) Fail("outline point count is not 113");

  // Vertices: the cap at y = -17, then the cap at y = +17. The letters'
  // up runs along -z: the menu camera turns the logo over as it tilts it, so
  // that the word reads upright on the screen.
  std::vector<V3> vertices;
  for (int side = 0; side < 2; ++side)
    for (const Point& p : cap.points)
      vertices.push_back({p.x + kOriginX, side ? kHalfDepth : -kHalfDepth, kTopZ - p.y});

  // Faces, outward by the right-hand rule. A counter-clockwise letter
  // triangle is clockwise in (x, z) and so faces +y: the +y cap keeps the
  // order, the -y cap takes it reversed, and each outline edge's side quad
  // turns away from the letter.
  std::vector<int> faces;
  for (int t = 0; t < capTriangles; ++t) {
    const int* tri = &cap.triangles[3 * t];
    faces.insert(faces.end(), {tri[0] + n, tri[1] + n, tri[2] + n});
  }
  for (int t = 0; t < capTriangles; ++t) {
    const int* tri = &cap.triangles[3 * t];
    faces.insert(faces.end(), {tri[0], tri[2], tri[1]});
  }
  for (const auto& loop : cap.loops)
    for (size_t e = 0; e < loop.size(); ++e) {
      const int a = loop[e], b = loop[(e + 1) % loop.size()];
      faces.insert(faces.end(), {a, b, b + n});
      faces.insert(faces.end(), {a, b + n, a + n});
    }
  if (int(faces.size()) != 3 * kFaceCount) Fail("face count is not 436");

  // Checks: extents, no degenerate face, a closed outward-facing surface
  // (positive volume, every directed edge used once and its reverse once).
  long minX = 1 << 20, maxX = -minX, minZ = minX, maxZ = -minX;
  for (const V3& v : vertices) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
  }
  if (minX != -303 || maxX != 307 || minZ != -65 || maxZ != 57) Fail("extent");
  long volume6 = 0;
  std::vector<long> edges;
  for (int f = 0; f < kFaceCount; ++f) {
    const V3 &a = vertices[faces[3 * f]], &b = vertices[faces[3 * f + 1]],
             &c = vertices[faces[3 * f + 2]];
    const long ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const long wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
    const long nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    if (nx == 0 && ny == 0 && nz == 0) Fail("degenerate face");
    volume6 += a.x * nx + a.y * ny + a.z * nz;
    for (int k = 0; k < 3; ++k) edges.push_back(long(faces[3 * f + k]) * 1000 + faces[3 * f + (k + 1) % 3]);
  }
  if (volume6 <= 0) Fail("faces point inwards");
  std::sort(edges.begin(), edges.end());
  for (size_t i = 0; i < edges.size(); ++i) {
    if (i > 0 && edges[i] == edges[i - 1]) Fail("directed edge used twice");
    const long reverse = (edges[i] % 1000) * 1000 + edges[i] / 1000;
    if (!std::binary_search(edges.begin(), edges.end(), reverse)) Fail("open edge");
  }

  // Written under a temporary name and renamed into place once whole.
  platform::OutputFile file;
  if (!file.Open(argv[1])) Fail(file.error().c_str());
  FILE* out = file.stream();
  std::fprintf(out,
               "// Generated by tools/generators/logogen: do not edit. Regenerate with\n"
               "//   cmake --build BUILD --target regen_logo\n"
               "// (or run BUILD/tools/generators/logogen/logogen demo/logo_data.cpp).\n"
               "// The menu logo: the word mark \"TESSALO\" extruded along y (-17..17),\n"
               "// lying in the x-z plane (x -303..307, z -65..57); %d polygons with %d\n"
               "// holes, %d outline points per cap, %d triangles per cap.\n"
               "#include \"demo/logo_data.h\"\n\n"
               "namespace tessalo {\n\n",
               polygons, holes, n, capTriangles);
  std::fprintf(out, "const int16_t LogoVertices[kLogoVertexCount * 3] = {\n");
  for (size_t i = 0; i < vertices.size(); ++i)
    std::fprintf(out, "%s%ld, %ld, %ld,%s", i % 4 == 0 ? "    " : " ", vertices[i].x,
                 vertices[i].y, vertices[i].z, i % 4 == 3 || i + 1 == vertices.size() ? "\n" : "");
  std::fprintf(out, "};\n\nconst uint16_t LogoFaces[kLogoFaceCount * 3] = {\n");
  for (int f = 0; f < kFaceCount; ++f)
    std::fprintf(out, "%s%d, %d, %d,%s", f % 5 == 0 ? "    " : " ", faces[3 * f],
                 faces[3 * f + 1], faces[3 * f + 2], f % 5 == 4 || f + 1 == kFaceCount ? "\n" : "");
  std::fprintf(out, "};\n\n}  // namespace tessalo\n");
  if (!file.Commit()) Fail(file.error().c_str());
  std::printf("logogen: %d vertices, %d faces (%d polygons, %d holes)\n", kVertexCount,
              kFaceCount, polygons, holes);
  return 0;
}
