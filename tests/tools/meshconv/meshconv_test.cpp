// meshconv: models made in code come out as mesh files LoadMesh accepts,
// within the face budget and the heap, the right size and way up, with
// their textures under the archive's names; bad models fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "tests/tools/fixtures.h"
#include "tools/lib/picture/image_io.h"
#include "tools/meshconv/fit.h"
#include "tools/meshconv/meshconv.h"
#include "tools/lib/engineview/engine_view.h"

namespace {



std::vector<uint8_t> Bytes(const std::string& path) {
  std::vector<uint8_t> b;
  std::string error;
  EXPECT_TRUE(ReadFileBytes(path, b, error)) << error;
  return b;
}

struct Parsed {
  MeshFileSummary s;
  std::vector<std::array<int, 3>> vertices;
  std::vector<std::array<int, 3>> faces;
};

Parsed Parse(const std::vector<uint8_t>& b) {
  Parsed p;
  std::string error;
  EXPECT_TRUE(SummariseMeshFile(b, p.s, error)) << error;
  auto s16 = [&](size_t at) { return int(int16_t(b[at] | b[at + 1] << 8)); };
  for (int i = 0; i < p.s.vertexCount; ++i)
    p.vertices.push_back({s16(64 + i * 6), s16(66 + i * 6), s16(68 + i * 6)});
  const size_t f0 = 64 + size_t(p.s.vertexCount) * 6;
  for (int i = 0; i < p.s.faceCount; ++i)
    p.faces.push_back({s16(f0 + i * 6) & 0xFFFF, s16(f0 + i * 6 + 2) & 0xFFFF, s16(f0 + i * 6 + 4) & 0xFFFF});
  return p;
}

// Every face of a model centred on the origin that is convex around it
// faces away from the centre; slivers of a few square units, which 16-bit
// rounding may turn either way, are left out.
int InwardFaces(const Parsed& p) {
  int inward = 0;
  for (const auto& f : p.faces) {
    const auto &a = p.vertices[size_t(f[0])], &b = p.vertices[size_t(f[1])], &c = p.vertices[size_t(f[2])];
    const double e1[3] = {double(b[0] - a[0]), double(b[1] - a[1]), double(b[2] - a[2])};
    const double e2[3] = {double(c[0] - a[0]), double(c[1] - a[1]), double(c[2] - a[2])};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double m[3] = {double(a[0] + b[0] + c[0]), double(a[1] + b[1] + c[1]), double(a[2] + b[2] + c[2])};
    if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] < 20 * 20) continue;
    if (n[0] * m[0] + n[1] * m[1] + n[2] * m[2] <= 0) ++inward;
  }
  return inward;
}

std::vector<ArchiveEntry> Texture(const std::string& name, int w, int h) {
  return {{name, EncodeTga24(w, h, std::vector<uint8_t>(size_t(w) * h * 3, 0x9F))}};
}

class MeshConv : public fixtures::TempFolderTest {};

TEST_F(MeshConv, TwentyThousandFaceSphereFitsTheBudgetAndTheHeap) {
  const fixtures::Sphere sphere = fixtures::MakeSphere(101, 100);
  ASSERT_EQ(sphere.faces.size() / 3, 20000u);
  fixtures::WriteObj(Path("ball.obj"), sphere, "textures/Brick Wall.png");
  const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path("ball.obj"), Path("ball.msh")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<uint8_t> file = Bytes(Path("ball.msh"));
  const Parsed p = Parse(file);
  EXPECT_LE(p.s.faceCount, 2000);
  EXPECT_GT(p.s.faceCount, 1000);  // simplified, not flattened
  EXPECT_EQ(p.s.vertexFormat, 1);
  EXPECT_EQ(p.s.faceFormat, 2);
  EXPECT_EQ(p.s.texCoordCount, 3 * p.s.faceCount);
  EXPECT_EQ(p.s.shadeCount, p.s.vertexCount);
  ASSERT_EQ(p.s.textureNames, std::vector<std::string>{"Tga24/Brick_Wall.tga"});
  EXPECT_EQ(InwardFaces(p), 0);
  // Beside a render context, with the largest texture a side may have.
  const FitReport fit = CheckFit(file, Texture("Tga24/Brick_Wall.tga", 128, 128));
  EXPECT_TRUE(fit.fits) << fit.message;
  EXPECT_EQ(fit.standIns, 0);
  EXPECT_LT(fit.heapBeside, kHeapBesideContext);
  // LoadMesh drops the few slivers that have no area at 16-bit precision.
  EXPECT_LE(fit.loadedFaces, p.s.faceCount);
  EXPECT_GE(fit.loadedFaces, p.s.faceCount * 99 / 100);
}

// Closed after simplification: every edge has exactly two faces, so no
// seam was torn open (the sphere's texture seam runs from pole to pole).
TEST_F(MeshConv, SimplificationKeepsTheSeamClosed) {
  const fixtures::Sphere sphere = fixtures::MakeSphere(101, 100);
  fixtures::WriteObj(Path("ball.obj"), sphere, "skin.png");
  for (const char* faces : {"2000", "500"}) {
    const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path("ball.obj"), Path("ball.msh"), "--faces", faces});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Parsed p = Parse(Bytes(Path("ball.msh")));
    std::map<std::pair<int, int>, int> edges;
    for (const auto& f : p.faces)
      for (int k = 0; k < 3; ++k) {
        const int a = f[size_t(k)], b = f[size_t((k + 1) % 3)];
        edges[{std::min(a, b), std::max(a, b)}]++;
      }
    int open = 0;
    for (const auto& e : edges) open += e.second == 1;
    EXPECT_EQ(open, 0) << faces << " faces";
    EXPECT_LE(p.s.faceCount, std::atoi(faces));
  }
}

// Each format LoadMesh is asked for gets the counts it checks.
TEST_F(MeshConv, FormatsGiveTheCountsLoadMeshExpects) {
  fixtures::WriteObj(Path("ball.obj"), fixtures::MakeSphere(12, 16), "skin.png");
  struct Case {
    const char* format;
    int vf, ff;
  } cases[] = {{"1,2", 1, 2}, {"0,3", 0, 3}, {"3,0", 3, 0}, {"2,1", 2, 1}, {"1,0", 1, 0}, {"0,1", 0, 1}, {"0,0", 0, 0}};
  for (const Case& c : cases) {
    const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path("ball.obj"), Path("ball.msh"), "--format", c.format});
    ASSERT_EQ(r.exitCode, 0) << c.format << ": " << r.err;
    const std::vector<uint8_t> file = Bytes(Path("ball.msh"));
    const Parsed p = Parse(file);
    EXPECT_EQ(p.s.vertexFormat, c.vf);
    EXPECT_EQ(p.s.faceFormat, c.ff);
    const int V = p.s.vertexCount, F = p.s.faceCount;
    EXPECT_EQ(p.s.texCoordCount, (c.vf & 2) ? V : (c.ff & 2) ? 3 * F : 0) << c.format;
    EXPECT_EQ(p.s.shadeCount, (c.vf & 1) ? V : (c.ff & 1) ? F : 0) << c.format;
    EXPECT_EQ(p.s.textureNames.size(), ((c.vf | c.ff) & 2) ? 1u : 0u) << c.format;
    const FitReport fit = CheckFit(file, {});
    EXPECT_TRUE(fit.fits) << c.format << ": " << fit.message;
    EXPECT_GE(fit.loadedFaces, F * 99 / 100) << c.format;
  }
}

TEST_F(MeshConv, SizeCentresAndUpAxis) {
  // A box twice as deep (z) as it is wide, and half as tall.
  const std::string box =
      "v -1 -0.5 -2\nv 1 -0.5 -2\nv 1 0.5 -2\nv -1 0.5 -2\nv -1 -0.5 2\nv 1 -0.5 2\nv 1 0.5 2\n"
      "v -1 0.5 2\nf 1 4 3\nf 1 3 2\nf 5 6 7\nf 5 7 8\nf 1 5 8\nf 1 8 4\nf 2 3 7\nf 2 7 6\n"
      "f 4 8 7\nf 4 7 3\nf 1 2 6\nf 1 6 5\n";
  fixtures::WriteText(Path("box.obj"), box);
  struct Case {
    const char* up;
    const char* size;
    std::array<int, 3> half;  // half extents on x, y, z
  } cases[] = {{"y", "300", {75, 38, 150}}, {"z", "300", {75, 150, 38}}, {"y", "200", {50, 25, 100}}};
  for (const Case& c : cases) {
    const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path("box.obj"), Path("box.msh"), "--up", c.up, "--size", c.size});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Parsed p = Parse(Bytes(Path("box.msh")));
    for (int axis = 0; axis < 3; ++axis) {
      int lo = 99999, hi = -99999;
      for (const auto& v : p.vertices) lo = std::min(lo, v[size_t(axis)]), hi = std::max(hi, v[size_t(axis)]);
      EXPECT_NEAR(hi, c.half[size_t(axis)], 1) << c.up << " axis " << axis;
      EXPECT_NEAR(lo, -c.half[size_t(axis)], 1) << c.up << " axis " << axis;
    }
    EXPECT_EQ(InwardFaces(p), 0) << c.up;  // the quarter turn keeps the winding
  }
}

TEST(TextureNames, MapToTheArchivesNames) {
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"textures/Brick Wall.png", "Tga24/Brick_Wall.tga"},
      {"C:\\art\\Wood.JPG", "Tga24/Wood.tga"},
      {"../../etc/passwd", "Tga24/passwd.tga"},
      {"*0", "Tga24/Duck_3.tga"},  // embedded in the model
      {"skin", "Tga24/skin.tga"},
      {"a/.png", "Tga24/_png.tga"},
      {"\xC3\xA9t\xC3\xA9.png", "Tga24/__t__.tga"},
      {"\xC3\xA9.png", "Tga24/Texture3.tga"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveTextureName("Tga24", c.source, 3, "Duck"), c.expected) << c.source;
  EXPECT_EQ(ArchiveTextureName("Tex/Cars", "a.png", 0, "M"), "Tex/Cars/a.tga");
  std::string error;
  for (const char* bad : {"", "../x", "/abs", "a//b", "a/./b", "a b", "x/"})
    EXPECT_FALSE(CheckTextureDir(bad, error)) << bad;
  EXPECT_TRUE(CheckTextureDir("Tga24", error));
}

// Two materials with two textures: a texture index per face, two lists.
TEST_F(MeshConv, MaterialsBecomeTextureNamesAndLists) {
  std::string obj = "mtllib two.mtl\n";
  fixtures::WriteText(Path("two.mtl"), "newmtl a\nmap_Kd maps/Red.png\nnewmtl b\nmap_Kd maps/Blue.png\n");
  obj += "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
  obj += "usemtl a\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\nusemtl b\nf 2/1 5/2 6/3\nf 2/1 6/3 3/4\n";
  fixtures::WriteText(Path("two.obj"), obj);
  const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path("two.obj"), Path("two.msh")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<uint8_t> file = Bytes(Path("two.msh"));
  const Parsed p = Parse(file);
  const std::set<std::string> names(p.s.textureNames.begin(), p.s.textureNames.end());
  EXPECT_EQ(names, (std::set<std::string>{"Tga24/Red.tga", "Tga24/Blue.tga"}));
  EXPECT_EQ(p.s.faceTextureCount, p.s.faceCount);
  const FitReport fit = CheckFit(file, {});
  EXPECT_TRUE(fit.fits) << fit.message;
  EXPECT_EQ(fit.lists, 2);
}

// A part without texture coordinates does not make the model untextured:
// its faces take the first texture.
TEST_F(MeshConv, PartWithoutTextureUsesTheFirst) {
  fixtures::WriteText(Path("mix.mtl"), "newmtl a\nmap_Kd Red.png\nnewmtl b\nKd 1 0 0\n");
  fixtures::WriteText(Path("mix.obj"),
                      "mtllib mix.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
                      "vt 0 0\nvt 1 0\nvt 1 1\nusemtl a\nf 1/1 2/2 3/3\nusemtl b\nf 2 5 6\n");
  const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path("mix.obj"), Path("mix.msh")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("no texture use Tga24/Red.tga"), std::string::npos) << r.err;
  const std::vector<uint8_t> file = Bytes(Path("mix.msh"));
  const Parsed p = Parse(file);
  EXPECT_EQ(p.s.faceCount, 2);
  EXPECT_EQ(p.s.textureNames, std::vector<std::string>{"Tga24/Red.tga"});
  EXPECT_TRUE(CheckFit(file, {}).fits);
}

// The same sphere as OBJ and as glTF with an embedded buffer gives the same
// vertices and texture coordinates (glTF counts v from the top).
TEST_F(MeshConv, GltfWithEmbeddedBufferMatchesObj) {
  const fixtures::Sphere sphere = fixtures::MakeSphere(8, 12);
  fixtures::WriteObj(Path("ball.obj"), sphere, "skin.png");
  fixtures::WriteGltf(Path("ball.gltf"), sphere, "images/skin.png");
  std::set<std::vector<int>> seen[2];
  int k = 0;
  for (const char* in : {"ball.obj", "ball.gltf"}) {
    const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path(in), Path("out.msh"), "--format", "3,0"});
    ASSERT_EQ(r.exitCode, 0) << in << ": " << r.err;
    const std::vector<uint8_t> b = Bytes(Path("out.msh"));
    const Parsed p = Parse(b);
    EXPECT_EQ(p.s.textureNames, std::vector<std::string>{"Tga24/skin.tga"}) << in;
    EXPECT_EQ(p.s.texCoordCount, p.s.vertexCount);
    const size_t uv0 = 64 + size_t(p.s.vertexCount) * 6 + size_t(p.s.faceCount) * 6;
    for (int i = 0; i < p.s.vertexCount; ++i) {
      const int u = int16_t(b[uv0 + i * 4] | b[uv0 + i * 4 + 1] << 8);
      const int v = int16_t(b[uv0 + i * 4 + 2] | b[uv0 + i * 4 + 3] << 8);
      seen[k].insert({p.vertices[size_t(i)][0], p.vertices[size_t(i)][1], p.vertices[size_t(i)][2], u, v});
    }
    ++k;
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_FALSE(seen[0].empty());
}

// A picture stored in the model (a glTF data URI) is written as a TGA
// under the name the mesh file gives it.
TEST_F(MeshConv, TexturesStoredInTheModelAreWritten) {
  RgbaImage skin{32, 32, std::vector<uint8_t>(32 * 32 * 4, 255)};
  std::string pngError;
  ASSERT_TRUE(WriteRgbaPng(Path("skin.png"), skin, pngError)) << pngError;
  std::vector<uint8_t> png = Bytes(Path("skin.png"));
  fixtures::WriteGltf(Path("ball.gltf"), fixtures::MakeSphere(8, 12),
                      "data:image/png;base64," + fixtures::Base64(png));
  const auto plain = fixtures::RunTool(MESHCONV_TOOL, {Path("ball.gltf"), Path("ball.msh")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.err.find("--embedded"), std::string::npos) << plain.err;
  const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path("ball.gltf"), Path("ball.msh"), "--embedded", Path("tga")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Parsed p = Parse(Bytes(Path("ball.msh")));
  ASSERT_EQ(p.s.textureNames, std::vector<std::string>{"Tga24/ball_0.tga"});
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(DecodeTga24(Bytes(Path("tga/ball_0.tga")), w, h, rgb));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
}

// Shades come from the vertex colours when the model has them, else from
// a light above: the top of a sphere is brighter than its bottom.
TEST_F(MeshConv, ShadesFromColoursOrNormals) {
  const fixtures::Sphere sphere = fixtures::MakeSphere(8, 12);
  const uint8_t grey[3] = {128, 128, 128};
  fixtures::WritePly(Path("grey.ply"), sphere, grey);
  fixtures::WritePly(Path("plain.ply"), sphere, nullptr);
  for (const char* in : {"grey.ply", "plain.ply"}) {
    const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path(in), Path("out.msh"), "--format", "1,0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<uint8_t> b = Bytes(Path("out.msh"));
    const Parsed p = Parse(b);
    ASSERT_EQ(p.s.shadeCount, p.s.vertexCount);
    const size_t s0 = 64 + size_t(p.s.vertexCount) * 6 + size_t(p.s.faceCount) * 6;
    int top = -1, bottom = -1;
    for (int i = 0; i < p.s.vertexCount; ++i) {
      if (std::string(in) == "grey.ply") {
        EXPECT_NEAR(b[s0 + size_t(i)], 128, 1);
      }
      if (p.vertices[size_t(i)][1] == 100) top = b[s0 + size_t(i)];
      if (p.vertices[size_t(i)][1] == -100) bottom = b[s0 + size_t(i)];
    }
    ASSERT_GE(top, 0);
    ASSERT_GE(bottom, 0);
    if (std::string(in) == "plain.ply") {
      EXPECT_GT(top, bottom + 100);
    }
  }
}

TEST_F(MeshConv, InfoPrintsCountsBoundsAndHeap) {
  fixtures::WriteObj(Path("ball.obj"), fixtures::MakeSphere(10, 12), "skin.png");
  const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path("ball.obj"), "--info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* part : {"vertices: ", "faces: 216", "textures: 1", "Tga24/skin.tga",
                           "bounds: x -100..100, y -100..100", "heap when loaded: "})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << " in\n" << r.out;
  // And on a mesh file.
  ASSERT_EQ(fixtures::RunTool(MESHCONV_TOOL, {Path("ball.obj"), Path("ball.msh")}).exitCode, 0);
  const auto again = fixtures::RunTool(MESHCONV_TOOL, {Path("ball.msh"), "--info"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("faces: 216"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("bounds: x -100..100, y -100..100"), std::string::npos) << again.out;
}

// More faces than the heap holds beside a render context: refused, and the
// message names the limit.
TEST_F(MeshConv, TooLargeForTheHeapIsRefused) {
  fixtures::WriteObj(Path("ball.obj"), fixtures::MakeSphere(101, 100), "skin.png");
  const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path("ball.obj"), Path("ball.msh"), "--faces", "9000"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("262120 bytes the heap leaves beside a render context"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("ball.msh")));
}

TEST_F(MeshConv, BadModelsFailWithAMessage) {
  const fixtures::Sphere sphere = fixtures::MakeSphere(6, 8);
  fixtures::WriteGltf(Path("whole.gltf"), sphere, "skin.png");
  const std::string gltf = fixtures::ReadText(Path("whole.gltf"));
  fixtures::WritePly(Path("whole.ply"), sphere, nullptr);
  std::string ply = fixtures::ReadText(Path("whole.ply"));
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // part of what stderr must say
  } cases[] = {
      {"empty.obj", "", "empty file"},
      {"cut.gltf", gltf.substr(0, gltf.size() / 2), "cut.gltf"},
      {"cut.ply", ply.substr(0, ply.find("end_header") + 40), "cut.ply"},
      {"points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", "no faces"},
      {"far.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "far.obj"},
      {"far.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                  "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                  "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n", "far.ply"},
      {"noise.stl", std::string("\x01\x02garbage\xff\xfe", 12), "noise.stl"},
      {"point.obj", "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n", "point.obj"},
  };
  for (const Case& c : cases) {
    fixtures::WriteText(Path(c.name), c.text);
    const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path(c.name), Path("out.msh")});
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.rfind("meshconv: ", 0), 0u) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  }
  // What is not a model file is said to be what it is.
  std::filesystem::create_directories(Path("folder.obj"));
  const struct {
    std::string path;
    const char* message;
  } notFiles[] = {
      {"/dev/zero", "/dev/zero: not a regular file (a device, pipe or socket)"},
      {Path("folder.obj"), "folder.obj: a folder, not a file"},
      {Path("absent.obj"), "absent.obj: no such file"},
  };
  for (const auto& c : notFiles) {
    const auto r = fixtures::RunTool(MESHCONV_TOOL, {c.path, Path("out.msh")});
    EXPECT_EQ(r.exitCode, 1) << c.path << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.path << ": " << r.err;
  }
}

TEST_F(MeshConv, BadOptionsFailWithAMessage) {
  fixtures::WriteObj(Path("ball.obj"), fixtures::MakeSphere(6, 8), "");
  const std::vector<std::vector<std::string>> cases = {
      {"--faces", "0"}, {"--faces", "x"}, {"--format", "1,1"}, {"--format", "2,2"}, {"--format", "4,0"},
      {"--format", "1,2"},  // no texture coordinates in this model
      {"--size", "0"}, {"--up", "x"}, {"--shades", "colours"}, {"--texture-dir", "../up"}, {"--bogus"},
      {"--faces"}};
  for (const auto& extra : cases) {
    std::vector<std::string> args{Path("ball.obj"), Path("out.msh")};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = fixtures::RunTool(MESHCONV_TOOL, args);
    EXPECT_EQ(r.exitCode, 1) << extra[0] << ": " << r.err;
    EXPECT_NE(r.err.find("meshconv: "), std::string::npos) << extra[0];
  }
  EXPECT_EQ(fixtures::RunTool(MESHCONV_TOOL, {}).exitCode, 2);
}

// The importer opens only files inside the model's folder.
TEST_F(MeshConv, ModelCannotReadOutsideItsFolder) {
  const std::string inner = fixtures::TempDir("confined_inner");
  fixtures::WriteText(Path("outside.mtl"), "newmtl skin\nmap_Kd secret.png\n");
  fixtures::WriteText(inner + "/m.obj", "mtllib ../" + std::string(std::filesystem::path(dir_).filename()) +
                                            "/outside.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                            "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
  const auto r = fixtures::RunTool(MESHCONV_TOOL, {inner + "/m.obj", Path("out.msh"), "--info"});
  // The material library is not read, so the model has no texture.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("secret"), std::string::npos) << r.out;
  // The same library inside the folder is read.
  fixtures::WriteText(inner + "/inside.mtl", fixtures::ReadText(Path("outside.mtl")));
  fixtures::WriteText(inner + "/n.obj", "mtllib inside.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                        "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
  const auto control = fixtures::RunTool(MESHCONV_TOOL, {inner + "/n.obj", Path("out.msh"), "--info"});
  EXPECT_EQ(control.exitCode, 0) << control.err;
  EXPECT_NE(control.out.find("Tga24/secret.tga"), std::string::npos) << control.out;
  std::filesystem::remove_all(inner);
}

}  // namespace
