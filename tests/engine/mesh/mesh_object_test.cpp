// The mesh record: formats and strides, creation errors, accessors, normals,
// welding and the triangle-list runs.
#include <climits>
#include <cstdlib>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_internal.h"
#include "engine/mesh/mesh_test_support.h"

using namespace tessalo;

namespace {

using meshtest::ArmletFixture;

class MeshObjectTest : public ArmletFixture {
 protected:
  void TearDown() override {
    MeshFree(mesh);
    ArmletFixture::TearDown();
  }
  // A mesh of the given positions and faces in vertex format vf, face format ff.
  void Build(int vf, int ff, const std::vector<Vec3>& vs, const std::vector<FaceIndices>& fs) {
    ASSERT_EQ(MeshCreate(mesh, vf, int32_t(vs.size()), ff, int32_t(fs.size())), 1);
    for (size_t i = 0; i < vs.size(); ++i) MeshSetVertex(mesh, int32_t(i), vs[i].x, vs[i].y, vs[i].z);
    for (size_t i = 0; i < fs.size(); ++i) MeshSetFace(mesh, int32_t(i), fs[i].a, fs[i].b, fs[i].c);
  }
  Mesh mesh{};
};

TEST_F(MeshObjectTest, FormatsGiveStridesOffsetsAndErrorsInOrder) {
  struct Case {
    int vf, ff;
    int ok, error, vStride, fStride, vShade, vTex, fShade, fTex;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 3, 3, 0, 0, 0, 0},
      {1, 0, 1, 0, 4, 3, 3, 0, 0, 0},
      {2, 0, 1, 0, 5, 3, 0, 3, 0, 0},
      {3, 0, 1, 0, 6, 3, 3, 4, 0, 0},
      {0, 1, 1, 0, 3, 4, 0, 0, 3, 0},
      {0, 2, 1, 0, 3, 9, 0, 0, 0, 3},
      {0, 3, 1, 0, 3, 10, 0, 0, 3, 4},
      {1, 2, 1, 0, 4, 9, 3, 0, 0, 3},
      {2, 1, 1, 0, 5, 4, 0, 3, 3, 0},
      {4, 0, 0, kMeshBadVertexFormat, 0, 0, 0, 0, 0, 0},
      {4, 8, 0, kMeshBadVertexFormat, 0, 0, 0, 0, 0, 0},   // the vertex format is checked first
      {0, 4, 0, kMeshBadFaceFormat, 0, 0, 0, 0, 0, 0},
      {1, 5, 0, kMeshBadFaceFormat, 0, 0, 0, 0, 0, 0},     // undefined bits before a doubled shade
      {1, 1, 0, kMeshShadeTwice, 0, 0, 0, 0, 0, 0},
      {3, 3, 0, kMeshShadeTwice, 0, 0, 0, 0, 0, 0},        // shade before texture coordinates
      {2, 2, 0, kMeshTexCoordsTwice, 0, 0, 0, 0, 0, 0},
      {-1, 0, 0, kMeshBadVertexFormat, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vf " << c.vf << " ff " << c.ff);
    Mesh m{};
    EXPECT_EQ(MeshCreate(m, c.vf, 5, c.ff, 7), c.ok);
    EXPECT_EQ(m.error, c.error);
    if (c.ok) {
      EXPECT_EQ(m.vertexStride, c.vStride);
      EXPECT_EQ(m.faceStride, c.fStride);
      EXPECT_EQ(m.vertexShadeOffset, c.vShade);
      EXPECT_EQ(m.vertexTexOffset, c.vTex);
      EXPECT_EQ(m.faceShadeOffset, c.fShade);
      EXPECT_EQ(m.faceTexOffset, c.fTex);
      EXPECT_EQ(m.vertexCount, 5);
      EXPECT_EQ(m.faceCount, 7);
      EXPECT_EQ(m.listCount, 1);
      EXPECT_EQ(m.lists, &m.singleList);
      EXPECT_EQ(m.singleList.faceCount, 7);
      EXPECT_EQ(m.singleList.textureIndex, 0);
      for (int i = 0; i < 5 * c.vStride; ++i) EXPECT_EQ(m.vertices[i], 0);
      for (int i = 0; i < 7 * c.fStride; ++i) EXPECT_EQ(m.faces[i], 0);
    } else {
      EXPECT_EQ(m.vertices, nullptr);
      EXPECT_EQ(m.faces, nullptr);
    }
    MeshFree(m);
    EXPECT_EQ(m.vertices, nullptr);
    EXPECT_EQ(m.faces, nullptr);
  }
  EXPECT_EQ(BytesInUse(), 0);
}

TEST_F(MeshObjectTest, OutOfMemoryKeepsWhatWasAllocatedForMeshFree) {
  // The vertices fit the heap, the faces do not.
  EXPECT_EQ(MeshCreate(mesh, 0, 1000, 3, 60000), 0);
  EXPECT_EQ(mesh.error, kMeshNoMemory);
  EXPECT_NE(mesh.vertices, nullptr);
  EXPECT_EQ(mesh.faces, nullptr);
  MeshFree(mesh);
  EXPECT_EQ(BytesInUse(), 0);
  Mesh m{};
  EXPECT_EQ(MeshCreate(m, 0, -1, 0, 1), 0);
  EXPECT_EQ(m.error, kMeshNoMemory);
}

TEST_F(MeshObjectTest, AccessorsExtendAndRouteAttributes) {
  ASSERT_EQ(MeshCreate(mesh, 1, 3, 2, 2), 1);
  MeshSetVertex(mesh, 1, -5, 40000, 32767);
  const Vec3 v = MeshGetVertex(mesh, 1);
  EXPECT_EQ(v.x, -5);
  EXPECT_EQ(v.y, 40000 - 65536);  // stored as 16 bits, sign-extended
  EXPECT_EQ(v.z, 32767);
  MeshSetFace(mesh, 1, 65535, 2, 40000);
  const FaceIndices f = MeshGetFace(mesh, 1);
  EXPECT_EQ(f.a, 65535);  // indices are unsigned
  EXPECT_EQ(f.b, 2);
  EXPECT_EQ(f.c, 40000);

  // Texture coordinates are per face here: six values into face 1.
  const int16_t uv[6] = {1, 2, 3, 4, 5, 6};
  MeshSetTexCoords(mesh, 1, uv);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(mesh.faces[1 * 9 + 3 + k], k + 1);
  // The shade is per vertex.
  MeshSetShade(mesh, 2, 200);
  EXPECT_EQ(mesh.vertices[2 * 4 + 3], 200);

  Mesh m{};
  ASSERT_EQ(MeshCreate(m, 2, 2, 1, 2), 1);
  MeshSetTexCoords(m, 1, uv);
  EXPECT_EQ(m.vertices[1 * 5 + 3], 1);
  EXPECT_EQ(m.vertices[1 * 5 + 4], 2);
  EXPECT_EQ(m.vertices[1 * 5 + 2], 0);
  MeshSetShade(m, 1, 77);
  EXPECT_EQ(m.faces[1 * 4 + 3], 77);
  MeshFree(m);

  Mesh plain{};
  ASSERT_EQ(MeshCreate(plain, 0, 2, 0, 2), 1);
  MeshSetTexCoords(plain, 0, uv);  // no attributes: nothing is written
  MeshSetShade(plain, 0, 9);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(plain.vertices[i], 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(plain.faces[i], 0);
  MeshFree(plain);
}

// An octahedron with outward winding: every face normal is (+-1, +-1, +-1)
// over root 3 and every vertex normal is an axis.
void Octahedron(std::vector<Vec3>& vs, std::vector<FaceIndices>& fs) {
  const int r = 1000;
  vs = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
  fs = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
}

TEST_F(MeshObjectTest, NormalsOfAnOctahedron) {
  std::vector<Vec3> vs;
  std::vector<FaceIndices> fs;
  Octahedron(vs, fs);
  Build(0, 0, vs, fs);

  std::vector<int16_t> out(8 * 4, 0x5A5A);
  ASSERT_EQ(MeshFaceNormals(mesh, out.data(), 4), 1);
  for (int i = 0; i < 8; ++i) {
    const Vec3 a = vs[fs[i].a], b = vs[fs[i].b], c = vs[fs[i].c];
    const int sx = (a.x + b.x + c.x) > 0 ? 1 : -1;
    const int sy = (a.y + b.y + c.y) > 0 ? 1 : -1;
    const int sz = (a.z + b.z + c.z) > 0 ? 1 : -1;
    SCOPED_TRACE(i);
    EXPECT_NEAR(out[i * 4 + 0], sx * 9459, 3);
    EXPECT_NEAR(out[i * 4 + 1], sy * 9459, 3);
    EXPECT_NEAR(out[i * 4 + 2], sz * 9459, 3);
    EXPECT_EQ(out[i * 4 + 3], 0x5A5A);  // the gap of the step is left alone
  }

  std::vector<int16_t> vn(6 * 3, 0x1234);
  ASSERT_EQ(MeshVertexNormals(mesh, vn.data(), 3), 1);
  for (int v = 0; v < 6; ++v) {
    SCOPED_TRACE(v);
    const int32_t expect[3] = {vs[v].x / 1000 * 16384, vs[v].y / 1000 * 16384, vs[v].z / 1000 * 16384};
    // The arithmetic shift rounds negative components down, so the off-axis
    // parts do not cancel exactly; the length is as exact as Normalize's
    // table-driven root and reciprocal (about one per cent).
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(vn[v * 3 + k], expect[k], expect[k] ? 200 : 10);
  }

  EXPECT_EQ(MeshFaceNormals(mesh, out.data(), 2), 0);
  EXPECT_EQ(MeshVertexNormals(mesh, vn.data(), 2), 0);
}

TEST_F(MeshObjectTest, VertexNormalsSumInSixteenBits) {
  // Seventeen copies of one face: seventeen eighth-length normals overflow
  // the 16-bit sum, which wraps negative before normalisation.
  std::vector<Vec3> vs = {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}};
  std::vector<FaceIndices> fs(17, FaceIndices{0, 1, 2});
  Build(0, 0, vs, fs);
  std::vector<int16_t> vn(9);
  ASSERT_EQ(MeshVertexNormals(mesh, vn.data(), 3), 1);
  // 17 x (16383 >> 3) = 34799, read back as -30737: pointing along -z.
  EXPECT_LT(vn[2], -16000);
}

TEST_F(MeshObjectTest, WeldMergesNearVerticesAveragingAndRenumbers) {
  // (0,0,0) and (1,1,1) merge into (0 + 1) / 2 = 0 per axis.
  Build(0, 0, {{0, 0, 0}, {100, 0, 0}, {1, 1, 1}, {0, 100, 0}}, {{0, 1, 3}, {2, 1, 3}});
  ASSERT_EQ(MeshWeld(mesh, 1, 8, 0), 1);
  ASSERT_EQ(mesh.vertexCount, 3);
  const Vec3 expect[3] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
  for (int i = 0; i < 3; ++i) {
    const Vec3 v = MeshGetVertex(mesh, i);
    EXPECT_EQ(v.x, expect[i].x);
    EXPECT_EQ(v.y, expect[i].y);
    EXPECT_EQ(v.z, expect[i].z);
  }
  for (int f = 0; f < 2; ++f) {
    const FaceIndices i = MeshGetFace(mesh, f);
    EXPECT_EQ(i.a, 0);
    EXPECT_EQ(i.b, 1);
    EXPECT_EQ(i.c, 2);
  }
}

TEST_F(MeshObjectTest, WeldComparesAgainstTheRepresentativesOldValuesAndRepeats) {
  // Pass 1: vertex 0 takes 2 (both within 2 of 0) -> (0 + 2) / 2 = 1;
  // vertex 1 at 3 was 3 away from the old value and stays. Pass 2: 1 and 3
  // now lie within 2 and merge to 2. Pass 3 finds nothing.
  Build(0, 0, {{0, 0, 0}, {3, 0, 0}, {2, 0, 0}, {0, 500, 0}, {0, 0, 500}},
        {{0, 3, 4}, {1, 3, 4}, {2, 3, 4}});
  ASSERT_EQ(MeshWeld(mesh, 2, 0, 0), 1);
  ASSERT_EQ(mesh.vertexCount, 3);
  EXPECT_EQ(MeshGetVertex(mesh, 0).x, 2);
  for (int f = 0; f < 3; ++f) {
    const FaceIndices i = MeshGetFace(mesh, f);
    EXPECT_EQ(i.a, 0);
    EXPECT_EQ(i.b, 1);
    EXPECT_EQ(i.c, 2);
  }
  // Signed division of the averages: -1 and -2 give -3 / 2 = -1.
  Mesh m{};
  ASSERT_EQ(MeshCreate(m, 0, 2, 0, 0), 1);
  MeshSetVertex(m, 0, -1, -1, -1);
  MeshSetVertex(m, 1, -2, -2, -2);
  ASSERT_EQ(MeshWeld(m, 1, 0, 0), 1);
  ASSERT_EQ(m.vertexCount, 1);
  EXPECT_EQ(MeshGetVertex(m, 0).x, -1);
  MeshFree(m);
}

TEST_F(MeshObjectTest, WeldRespectsShadeAndTextureTolerances) {
  struct Case {
    int vf;
    int16_t a3, a4, b3, b4;  // attribute halfwords of the two coincident vertices
    int shadeTol, texTol;
    int expectCount;
  };
  const Case cases[] = {
      {1, 100, 0, 108, 0, 8, 0, 1},   // shades 8 apart: merged
      {1, 100, 0, 109, 0, 8, 0, 2},   // 9 apart: kept apart
      {2, 10, 20, 10, 20, 8, 0, 1},   // equal u, v with tolerance 0
      {2, 10, 20, 10, 21, 8, 0, 2},   // v differs
      {2, 10, 20, 12, 18, 8, 2, 1},
      {3, 50, 10, 50, 11, 8, 0, 2},   // shade equal, u differs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vf " << c.vf << " b " << c.b3 << "," << c.b4);
    Mesh m{};
    ASSERT_EQ(MeshCreate(m, c.vf, 2, 0, 1), 1);
    MeshSetVertex(m, 0, 7, 7, 7);
    MeshSetVertex(m, 1, 7, 7, 7);
    m.vertices[3] = c.a3;
    m.vertices[m.vertexStride + 3] = c.b3;
    if (m.vertexStride > 4) {
      m.vertices[4] = c.a4;
      m.vertices[m.vertexStride + 4] = c.b4;
    }
    MeshSetFace(m, 0, 0, 1, 1);
    ASSERT_EQ(MeshWeld(m, 1, c.shadeTol, c.texTol), 1);
    EXPECT_EQ(m.vertexCount, c.expectCount);
    if (c.expectCount == 1) {
      EXPECT_EQ(m.vertices[3], (c.a3 + c.b3) / 2);  // attributes are averaged too
      const FaceIndices f = MeshGetFace(m, 0);
      EXPECT_EQ(f.b, 0);
      EXPECT_EQ(f.c, 0);
    }
    MeshFree(m);
  }
}

TEST_F(MeshObjectTest, WeldJoinsACubeOfTwentyFourVerticesBackToEight) {
  // Each of the six sides has its own four corners.
  std::vector<Vec3> corners;
  for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 100 : -100, i & 2 ? 100 : -100, i & 4 ? 100 : -100});
  const int sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::vector<Vec3> vs;
  std::vector<FaceIndices> fs;
  std::vector<int> cornerOf;
  for (const auto& s : sides) {
    const int base = int(vs.size());
    for (int k = 0; k < 4; ++k) {
      vs.push_back(corners[s[k]]);
      cornerOf.push_back(s[k]);
    }
    fs.push_back({base, base + 1, base + 2});
    fs.push_back({base, base + 2, base + 3});
  }
  Build(0, 0, vs, fs);
  ASSERT_EQ(MeshWeld(mesh, 1, 8, 0), 1);
  ASSERT_EQ(mesh.vertexCount, 8);
  // Each face corner still lies where it was.
  for (int f = 0; f < 12; ++f) {
    const FaceIndices now = MeshGetFace(mesh, f);
    const int was[3] = {fs[f].a, fs[f].b, fs[f].c};
    const int idx[3] = {now.a, now.b, now.c};
    for (int k = 0; k < 3; ++k) {
      ASSERT_LT(idx[k], 8);
      const Vec3 p = MeshGetVertex(mesh, idx[k]);
      const Vec3 q = corners[cornerOf[was[k]]];
      EXPECT_EQ(p.x, q.x);
      EXPECT_EQ(p.y, q.y);
      EXPECT_EQ(p.z, q.z);
    }
  }
}

TEST(CompareKeysTest, OrdersSignedKeysWithoutOverflow) {
  const int32_t pairs[][3] = {{1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {INT_MIN, INT_MAX, -1},
                              {INT_MAX, INT_MIN, 1}, {-1, 0, -1}};
  for (const auto& p : pairs) EXPECT_EQ(CompareKeys(&p[0], &p[1]), p[2]);
}

TEST_F(MeshObjectTest, TriangleListsGroupFacesByTextureInSortedOrder) {
  // Faces with textures 2, 0, 2, 1: runs (1, base), (1, base + 1), (2, base + 2),
  // the faces reordered to 1, 3, 0, 2.
  Build(0, 2, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}},
        {{0, 1, 2}, {1, 3, 2}, {0, 1, 3}, {0, 3, 2}});
  for (int f = 0; f < 4; ++f) {
    const int16_t uv[6] = {int16_t(300 + f), -10, int16_t(310 + f), 5, int16_t(290 + f), 600};
    MeshSetTexCoords(mesh, f, uv);
  }
  const uint16_t textures[4] = {2, 0, 2, 1};
  ASSERT_EQ(MeshBuildTriangleLists(mesh, textures, 10), 1);
  ASSERT_EQ(mesh.listCount, 3);
  EXPECT_NE(mesh.lists, &mesh.singleList);
  const int expect[3][2] = {{1, 10}, {1, 11}, {2, 12}};
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(mesh.lists[l].faceCount, expect[l][0]);
    EXPECT_EQ(mesh.lists[l].textureIndex, expect[l][1]);
  }
  const FaceIndices order[4] = {{1, 3, 2}, {0, 3, 2}, {0, 1, 2}, {0, 1, 3}};
  const int original[4] = {1, 3, 0, 2};
  for (int f = 0; f < 4; ++f) {
    const FaceIndices i = MeshGetFace(mesh, f);
    EXPECT_EQ(i.a, order[f].a);
    EXPECT_EQ(i.b, order[f].b);
    EXPECT_EQ(i.c, order[f].c);
    // Rebased: the smallest u and v in 0..255 (v: -10 -> 246 after adding 256).
    const int16_t* uv = mesh.faces + f * 9 + 3;
    const int o = original[f];
    EXPECT_EQ(uv[0], 300 + o - 256);
    EXPECT_EQ(uv[2], 310 + o - 256);
    EXPECT_EQ(uv[4], 290 + o - 256);
    EXPECT_EQ(uv[1], 246);
    EXPECT_EQ(uv[3], 261);
    EXPECT_EQ(uv[5], 856);
  }
  // Building again replaces the array.
  const int32_t before = BytesInUse();
  ASSERT_EQ(MeshBuildTriangleLists(mesh, nullptr, 4), 1);
  EXPECT_EQ(mesh.listCount, 1);
  EXPECT_EQ(mesh.lists, &mesh.singleList);
  EXPECT_EQ(mesh.singleList.faceCount, 4);
  EXPECT_EQ(mesh.singleList.textureIndex, 4);
  EXPECT_LT(BytesInUse(), before);
}

TEST_F(MeshObjectTest, TriangleListsDropDegenerateFaces) {
  Build(0, 0, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {200, 0, 0}},
        {{0, 0, 1}, {0, 1, 2}, {2, 1, 1}, {0, 1, 3}, {1, 2, 0}});
  ASSERT_EQ(MeshBuildTriangleLists(mesh, nullptr, 0), 1);
  ASSERT_EQ(mesh.faceCount, 2);  // equal corners and collinear corners go
  EXPECT_EQ(mesh.listCount, 1);
  EXPECT_EQ(mesh.singleList.faceCount, 2);
  EXPECT_EQ(MeshGetFace(mesh, 0).c, 2);
  EXPECT_EQ(MeshGetFace(mesh, 1).a, 1);

  // Nothing left: no runs at all.
  Mesh m{};
  ASSERT_EQ(MeshCreate(m, 0, 2, 0, 3), 1);
  const uint16_t tex[3] = {1, 0, 1};
  ASSERT_EQ(MeshBuildTriangleLists(m, tex, 0), 1);
  EXPECT_EQ(m.faceCount, 0);
  EXPECT_EQ(m.listCount, 0);
  MeshFree(m);
}

TEST_F(MeshObjectTest, FreeingACopiedRecordLeavesTheOriginalsSingleListAlone) {
  Build(0, 0, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, {{0, 1, 2}});
  ASSERT_EQ(MeshBuildTriangleLists(mesh, nullptr, 0), 1);
  Mesh copy = mesh;  // lists still points into mesh
  mesh = Mesh{};
  MeshFree(copy);
  EXPECT_EQ(HeapStatistics().badFrees, 0);
  EXPECT_EQ(BytesInUse(), 0);
}

}  // namespace
