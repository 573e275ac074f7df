// Drawing meshes into a real render context: culling and two-sided
// textures, texturesOff, shades, rejection behind the camera, the vertex
// store limit, near clipping into one and two triangles, and deferral.
#include <algorithm>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_test_support.h"
#include "engine/render/render_context.h"
#include "engine/render/render_internal.h"
#include "tools/lib/meshfile/mesh_writer.h"

using namespace tessalo;

namespace {

using meshtest::ArmletFixture;

class MeshDrawTest : public ArmletFixture {
 protected:
  void SetUp() override {
    ArmletFixture::SetUp();
    ASSERT_EQ(RenderContextCreate(ctx, -64, -4095, 60), 1);
    ASSERT_EQ(SetRenderBuffers(ctx, 64, 32), 1);
    camera = Transform{{16384, 0, 0, 0, 16384, 0, 0, 0, 16384}, 0, 0, 0};
    ctx.camera = &camera;
    ASSERT_EQ(TextureListInit(textures, 8), 1);
  }
  void TearDown() override {
    MeshFree(mesh);
    RenderContextFree(ctx);
    ArmletFixture::TearDown();
  }

  // A texture drawn in its averageColour: no pixels.
  void AddColourTexture(uint8_t colour, uint8_t drawMode = 0, uint8_t twoSided = 0) {
    Texture& t = textures.items[textures.count++];
    t = Texture{};
    t.width = t.height = 16;
    t.averageColour = colour;
    t.drawMode = drawMode;
    t.twoSided = twoSided;
  }

  // Builds a mesh from positions and faces, one texture index per face.
  void Build(int vf, int ff, const std::vector<Vec3>& vs, const std::vector<FaceIndices>& fs,
             const std::vector<uint16_t>& faceTextures = {}) {
    MeshFree(mesh);
    ASSERT_EQ(MeshCreate(mesh, vf, int32_t(vs.size()), ff, int32_t(fs.size())), 1);
    for (size_t i = 0; i < vs.size(); ++i) MeshSetVertex(mesh, int32_t(i), vs[i].x, vs[i].y, vs[i].z);
    for (size_t i = 0; i < fs.size(); ++i) MeshSetFace(mesh, int32_t(i), fs[i].a, fs[i].b, fs[i].c);
    if (ff & 2) {
      const int16_t uv[6] = {0, 0, 256, 0, 0, 256};
      for (size_t i = 0; i < fs.size(); ++i) MeshSetTexCoords(mesh, int32_t(i), uv);
    }
    if (vf & 2) {
      for (size_t i = 0; i < vs.size(); ++i) {
        const int16_t uv[2] = {int16_t(i * 64), int16_t(i * 32)};
        MeshSetTexCoords(mesh, int32_t(i), uv);
      }
    }
    ASSERT_EQ(MeshBuildTriangleLists(mesh, faceTextures.empty() ? nullptr : faceTextures.data(), 0), 1);
  }

  // A square of side 200 at depth 300 facing the camera (or away, reversed).
  void Square(bool reversed, int vf = 0, int ff = 0) {
    const std::vector<Vec3> vs = {{-100, -100, -300}, {100, -100, -300}, {100, 100, -300}, {-100, 100, -300}};
    if (reversed)
      Build(vf, ff, vs, {{0, 2, 1}, {0, 3, 2}});
    else
      Build(vf, ff, vs, {{0, 1, 2}, {0, 2, 3}});
  }

  // The cube of side 200 about the origin, each side its own texture index
  // (+z, -z, +x, -x, +y, -y), faces wound outwards.
  void Cube() {
    std::vector<Vec3> vs;
    for (int i = 0; i < 8; ++i) vs.push_back({i & 1 ? 100 : -100, i & 2 ? 100 : -100, i & 4 ? 100 : -100});
    const int sides[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {1, 3, 7, 5},
                             {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}};
    std::vector<FaceIndices> fs;
    std::vector<uint16_t> tex;
    for (int s = 0; s < 6; ++s) {
      fs.push_back({sides[s][0], sides[s][1], sides[s][2]});
      fs.push_back({sides[s][0], sides[s][2], sides[s][3]});
      tex.push_back(uint16_t(s));
      tex.push_back(uint16_t(s));
    }
    Build(0, 2, vs, fs, tex);
  }

  int Written() const {
    int n = 0;
    for (int i = 0; i < kScreenPixels; ++i) n += ctx.backBuffer[i] != 0;
    return n;
  }
  int Count(int colour = -1) const {
    int n = 0;
    for (int i = 0; i < kScreenPixels; ++i) {
      const uint32_t w = ctx.backBuffer[i];
      if ((w >> 16) != 0 && (colour < 0 || int(w & 0xFF) == colour)) ++n;
    }
    return n;
  }
  void Clear() {
    for (int i = 0; i < kScreenPixels; ++i) ctx.backBuffer[i] = 0;
  }

  RenderContext ctx{};
  Transform camera{};
  TextureList textures{};
  Mesh mesh{};
};

TEST_F(MeshDrawTest, CubeShowsOnlyItsFrontSide) {
  const uint8_t colours[6] = {0x07, 0x38, 0xC0, 0x3F, 0xC7, 0xF8};
  for (uint8_t c : colours) AddColourTexture(c);
  Cube();
  camera.tz = -500;
  ASSERT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
  // The front side at depth 400: 100 units are 51 pixels.
  const int front = Count(colours[0]);
  EXPECT_GT(front, 100 * 100);
  EXPECT_LT(front, 105 * 105);
  EXPECT_EQ(Count(), front);

  // Turned an eighth about y: two sides show, nothing else.
  Clear();
  camera = Transform{{11585, 0, 11585, 0, 16384, 0, -11585, 0, 11585}, 0, 0, -500};
  ASSERT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
  int shown = 0;
  for (int s = 0; s < 6; ++s) shown += Count(colours[s]) > 0;
  EXPECT_EQ(shown, 2);
  EXPECT_GT(Count(colours[0]), 1000);
  EXPECT_EQ(Count(colours[4]), 0);
  EXPECT_EQ(Count(colours[5]), 0);
  EXPECT_EQ(Count(colours[1]), 0);
}

TEST_F(MeshDrawTest, BackFacesShowOnlyWithCullingOffOrATwoSidedTexture) {
  struct Case {
    bool reversed, cullingOff, twoSided, textured;
    bool drawn;
  };
  const Case cases[] = {
      {false, false, false, false, true},  {true, false, false, false, false},
      {true, true, false, false, true},    {false, false, false, true, true},
      {true, false, false, true, false},   {true, false, true, true, true},
      {true, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reversed " << c.reversed << " cullingOff " << c.cullingOff
                                    << " twoSided " << c.twoSided << " textured " << c.textured);
    textures.count = 0;
    AddColourTexture(0x1C, 0, c.twoSided);
    Square(c.reversed, 0, c.textured ? 2 : 0);
    ctx.cullingOff = c.cullingOff;
    Clear();
    ASSERT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
    const int expectColour = c.textured ? 0x1C : ctx.faceColour;
    if (c.drawn) {
      // 100 units at depth 300 are 69 pixels.
      EXPECT_NEAR(Count(expectColour), 138 * 138, 600);
      EXPECT_EQ(Count(), Count(expectColour));
    } else {
      EXPECT_EQ(Count(), 0);
    }
  }
}

TEST_F(MeshDrawTest, TexturedRunsUseTexelsOrTheAverageColourWithTexturesOff) {
  std::vector<uint8_t> texels(16 * 16, 0x25);
  Texture& t = textures.items[textures.count++];
  ASSERT_EQ(TextureInit(t, texels.data(), 16, 16, "Tga/Check.tga"), 1);
  t.averageColour = 0x99;
  for (int vf : {0, 2}) {
    SCOPED_TRACE(vf);
    Square(false, vf, vf ? 0 : 2);
    ctx.texturesOff = 0;
    Clear();
    ASSERT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
    EXPECT_GT(Count(0x25), 18000);
    EXPECT_EQ(Count(), Count(0x25));
    ctx.texturesOff = 1;
    Clear();
    ASSERT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
    EXPECT_GT(Count(0x99), 18000);
    EXPECT_EQ(Count(), Count(0x99));
    // Without a texture list the mesh is drawn in the face colour.
    ctx.faceColour = 0x42;
    Clear();
    ASSERT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
    EXPECT_EQ(Count(), Count(0x42));
    EXPECT_GT(Count(), 18000);
    ctx.faceColour = 255;
    // A run naming a texture the list does not hold is drawn untextured.
    mesh.singleList.textureIndex = 3;
    Clear();
    ASSERT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
    EXPECT_GT(Count(255), 18000);
    EXPECT_EQ(Count(), Count(255));
  }
}

TEST_F(MeshDrawTest, ShadesComeFromVerticesFacesOrTheContext) {
  struct Case {
    int vf, ff, shade, faceShade, level;
  };
  const Case cases[] = {
      {1, 0, 200, 255, 25}, {0, 1, 100, 255, 12}, {0, 0, 0, 255, 31}, {0, 0, 0, 64, 8},
      {1, 0, 0x1F0, 255, 30},  // only the low byte of a stored shade counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vf " << c.vf << " ff " << c.ff << " shade " << c.shade);
    Square(false, c.vf, c.ff);
    for (int i = 0; i < 4; ++i) {
      if (c.vf & 1) mesh.vertices[i * mesh.vertexStride + mesh.vertexShadeOffset] = int16_t(c.shade);
      if ((c.ff & 1) && i < mesh.faceCount) MeshSetShade(mesh, i, c.shade);
    }
    ctx.faceShade = uint8_t(c.faceShade);
    Clear();
    ASSERT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
    int wrong = 0, total = 0;
    for (int i = 0; i < kScreenPixels; ++i) {
      const uint32_t w = ctx.backBuffer[i];
      if ((w >> 16) == 0) continue;
      ++total;
      wrong += int((w >> 8) & 0x1F) != c.level;
    }
    EXPECT_GT(total, 18000);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(MeshDrawTest, NothingIsDrawnBehindTheCameraBeyondTheStoreOrPastTheVertices) {
  AddColourTexture(0x07);
  Cube();
  camera.tz = 500;  // the whole cube behind the camera
  EXPECT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
  EXPECT_EQ(Count(), 0);
  camera.tz = -5000;  // wholly beyond the far limit
  EXPECT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
  EXPECT_EQ(Count(), 0);

  // A store of seven entries refuses the cube's eight vertices untouched.
  ASSERT_EQ(SetRenderBuffers(ctx, 7, 32), 1);
  for (int i = 0; i < 7; ++i) RasterizerOf(ctx).vertexStore[i] = ViewVertex{1, 2, 3, 4, 5, 6};
  camera.tz = -500;
  EXPECT_NE(DrawTriangleList(ctx, mesh, &textures), 0);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(RasterizerOf(ctx).vertexStore[6].screenY, 6);

  // A face naming a vertex past the mesh's is skipped; the other is drawn.
  ASSERT_EQ(SetRenderBuffers(ctx, 64, 32), 1);
  camera.tz = 0;
  Square(false);
  MeshSetFace(mesh, 1, 0, 2, 40);
  // A stale entry where index 40 would read: the square's missing corner.
  RasterizerOf(ctx).vertexStore[40] = ViewVertex{-100, 100, 300, 0, 50, 91};
  EXPECT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
  const int drawn = Count();
  EXPECT_NEAR(drawn, 138 * 138 / 2, 400);
}

// A file of no vertices and no faces loads as a mesh with neither (and no
// vertex array at all); drawing it draws nothing, in the formats and welds
// the demos load with.
TEST_F(MeshDrawTest, AMeshWithoutVerticesOrFacesDrawsNothing) {
  MeshFileData empty;
  empty.textureNames = {"Tga/A.tga"};
  InstallArchive({{"Mesh/Empty.msh", WriteMeshFile(empty)},
                  {"Tga/A.tga", meshtest::SolidTga(16, 16, 0x10, 0x20, 0x30)}});
  struct Load {
    int vf, ff, weld;
  } const loads[] = {{0, kFormatShade | kFormatTexCoords, 1},
                     {kFormatShade, kFormatTexCoords, 0},
                     {kFormatShade, kFormatTexCoords, 1},
                     {kFormatShade, kFormatShade, 0}};
  int drawn = 0;
  for (const Load& l : loads) {
    MeshFree(mesh);
    MeshFile file{};
    // Shades converted from faces to vertices need an array of none, which
    // the heap refuses (kMeshFileNoMemory): nothing to draw then.
    if (!LoadMesh(file, "Mesh/Empty.msh", mesh, l.vf, l.ff, 256, &textures, l.weld)) {
      EXPECT_EQ(file.error, kMeshFileNoMemory);
      continue;
    }
    ++drawn;
    ASSERT_EQ(mesh.vertexCount, 0);
    ASSERT_EQ(mesh.faceCount, 0);
    Clear();
    EXPECT_EQ(DrawTriangleList(ctx, mesh, &textures), 0) << l.vf << " " << l.ff;
    EXPECT_EQ(Count(), 0) << l.vf << " " << l.ff;
  }
  EXPECT_EQ(drawn, 3);
}

TEST_F(MeshDrawTest, AFaceNamingAVertexPastTheMeshIsSkippedWhereverItSits) {
  // Thirteen copies of the square's lower triangle; one of them then names
  // vertex 4 (just past the mesh) or 40 in one corner, where the store holds
  // the square's missing corner. Drawn, it would fill the upper triangle
  // too. Faces of three halfwords (no shade) and of four (a shade), the face
  // in the first, a middle and the last eight-halfword block and in the
  // halfwords after the last whole block.
  const std::vector<Vec3> vs = {{-100, -100, -300}, {100, -100, -300}, {100, 100, -300}, {-100, 100, -300}};
  const std::vector<FaceIndices> lower(13, FaceIndices{0, 1, 2});
  const ViewVertex missingCorner{-100, 100, 300, 0, 50, 91};
  int cases = 0;
  for (const int faceFormat : {0, int{kFormatShade}}) {
    Build(0, faceFormat, vs, lower);
    Clear();
    ASSERT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
    const int lowerOnly = Count();
    ASSERT_NEAR(lowerOnly, 138 * 138 / 2, 400);
    for (const int position : {0, 5, 10, 11, 12}) {
      for (const int32_t past : {4, 40}) {
        for (int corner = 0; corner < 3; ++corner) {
          // (0, 2, past) and its rotations: the upper triangle, front facing.
          const int32_t abc[3] = {0, 2, past};
          MeshSetFace(mesh, position, abc[corner], abc[(corner + 1) % 3], abc[(corner + 2) % 3]);
          RasterizerOf(ctx).vertexStore[4] = missingCorner;
          RasterizerOf(ctx).vertexStore[40] = missingCorner;
          Clear();
          ASSERT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
          EXPECT_EQ(Count(), lowerOnly) << "face format " << faceFormat << ", face " << position
                                        << ", index " << past << " in corner " << corner;
          MeshSetFace(mesh, position, 0, 1, 2);
          ++cases;
        }
      }
    }
  }
  EXPECT_EQ(cases, 2 * 5 * 2 * 3);
}

TEST_F(MeshDrawTest, RecordsAndLimitsSetByHandAreRefusedOrDrawnAsTheirLimitsSay) {
  // The square at depth 300, drawn with the context's own limits.
  Square(false);
  ASSERT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
  const int whole = Count();
  ASSERT_NEAR(whole, 138 * 138, 600);

  // A vertex count below zero is refused like one past the store.
  Clear();
  const int32_t vertexCount = mesh.vertexCount;
  mesh.vertexCount = -1;
  EXPECT_NE(DrawTriangleList(ctx, mesh, nullptr), 0);
  EXPECT_EQ(Count(), 0);
  mesh.vertexCount = vertexCount;

  // Limits written the wrong way round (far in front of near) leave no
  // depth between them: the square lies beyond the far limit.
  ctx.near = -100;
  ctx.far = -50;
  EXPECT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
  EXPECT_EQ(Count(), 0);
  ASSERT_EQ(SetDepthRange(ctx, -64, -4095), 1);
  EXPECT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
  EXPECT_EQ(Count(), whole);
}

// A floor strip at height -20 from behind the camera (z = +100) to depth
// 300, crossing the near limit: the face (near left, near right, far right)
// has one corner inside, the face (near left, far right, far left) two.
TEST_F(MeshDrawTest, FacesCrossingTheNearLimitAreCutWithoutGaps) {
  const std::vector<Vec3> vs = {{-50, -20, 100}, {50, -20, 100}, {50, -20, -300}, {-50, -20, -300}};
  struct Case {
    const char* what;
    std::vector<FaceIndices> faces;
    int minBottomWidth, maxBottomWidth;
  };
  const Case cases[] = {
      {"one corner inside", {{0, 1, 2}}, 0, 0},
      {"two corners inside", {{0, 2, 3}}, 0, 0},
      {"both", {{0, 1, 2}, {0, 2, 3}}, 239, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(0, 0, vs, c.faces);
    Clear();
    ASSERT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
    int top = -1, bottom = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
      int first = -1, last = -1, count = 0;
      for (int x = 0; x < kScreenWidth; ++x) {
        const uint32_t w = ctx.backBuffer[y * kScreenWidth + x];
        if ((w >> 16) == 0) continue;
        // Nothing is nearer than the near limit at depth 64.
        EXPECT_LE(w >> 16, (ReciprocalTable[64] >> 3) + 1);
        if (first < 0) first = x;
        last = x;
        ++count;
      }
      if (count == 0) continue;
      if (top < 0) top = y;
      bottom = y;
      EXPECT_EQ(count, last - first + 1) << "gap in row " << y;
    }
    // Far edge on row 174, the cut at the near limit on row 225.
    EXPECT_NEAR(top, 174, 1);
    EXPECT_NEAR(bottom, 224, 1);
    if (c.maxBottomWidth > 0) {
      int width = 0;
      for (int x = 0; x < kScreenWidth; ++x) width += (ctx.backBuffer[bottom * kScreenWidth + x] >> 16) != 0;
      EXPECT_GE(width, c.minBottomWidth);
      EXPECT_LE(width, c.maxBottomWidth);
    }
  }
  // A triangle reaching 50000 units behind the camera, beyond the store's
  // 16 bits: the stored depth saturates, so the cut stays a bounded span
  // about the centre (x 28 to 212 for the saturated depth; 59 to 181 exactly)
  // instead of flipping across the whole row.
  camera.tz = 20000;
  Build(0, 0, {{0, -20, -20300}, {-4000, -20, 30000}, {4000, -20, 30000}}, {{0, 1, 2}});
  Clear();
  ASSERT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
  int far = 0;
  for (int x = 0; x < kScreenWidth; ++x) far += (ctx.backBuffer[224 * kScreenWidth + x] >> 16) != 0;
  EXPECT_GT(far, 100);
  EXPECT_LT(far, 200);
  camera.tz = 0;

  // The one-inside triangle's cut runs from x 22 to 214.
  Build(0, 0, {{0, -20, -300}, {-50, -20, 100}, {50, -20, 100}}, {{0, 1, 2}});
  Clear();
  ctx.cullingOff = 1;
  ASSERT_EQ(DrawTriangleList(ctx, mesh, nullptr), 0);
  int width = 0;
  for (int x = 0; x < kScreenWidth; ++x) width += (ctx.backBuffer[224 * kScreenWidth + x] >> 16) != 0;
  EXPECT_NEAR(width, 192, 6);
}

TEST_F(MeshDrawTest, BlendedRunsWaitForTheFlushWhenSortingIsOn) {
  AddColourTexture(0x1C, 2);
  Square(false, 0, 2);
  ctx.alphaSorting = 1;
  ResetSortedTriangles(ctx);
  ASSERT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
  EXPECT_EQ(Written(), 0);
  FlushSortedTriangles(ctx);
  EXPECT_GT(Written(), 18000);

  // Sorting off: drawn at once.
  Clear();
  ctx.alphaSorting = 0;
  ASSERT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
  EXPECT_GT(Written(), 18000);
  // An opaque texture is never deferred.
  Clear();
  textures.items[0].drawMode = 0;
  ctx.alphaSorting = 1;
  ASSERT_EQ(DrawTriangleList(ctx, mesh, &textures), 0);
  EXPECT_GT(Written(), 18000);
}

}  // namespace
