// Mesh files: what loads and how (formats, scale, shade conversions, shared
// textures, runs), and what is refused with which code, without reading
// outside the file or leaking heap memory.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/render/texture.h"
#include "engine/mesh/mesh_test_support.h"
#include "tools/lib/meshfile/mesh_writer.h"

using namespace tessalo;

namespace {

using meshtest::ArmletFixture;
using meshtest::SolidTga;

// Four corners of a square and its two faces; vertex 3 is used by face 1 only.
MeshFileData Square() {
  MeshFileData m;
  m.vertices = {0, 0, 0, 100, 0, 0, 0, 100, 0, 100, 100, 0};
  m.faces = {0, 1, 2, 1, 3, 2};
  return m;
}

MeshFileData TexturedSquare(int vertexFormat, int faceFormat) {
  MeshFileData m = Square();
  m.vertexFormat = int16_t(vertexFormat);
  m.faceFormat = int16_t(faceFormat);
  if (faceFormat & 2)
    m.texCoords = {0, 0, 256, 0, 0, 256, 256, 0, 256, 256, 0, 256};
  else
    m.texCoords = {0, 0, 256, 0, 0, 256, 256, 256};
  m.textureNames = {"Tga/Wood.tga"};
  return m;
}

class MeshFileTest : public ArmletFixture {
 protected:
  void SetUp() override {
    ArmletFixture::SetUp();
    ASSERT_EQ(TextureListInit(textures, 4), 1);
  }
  void TearDown() override {
    MeshFree(mesh);
    ArmletFixture::TearDown();
  }
  void Install(const std::vector<uint8_t>& meshBytes,
               std::vector<std::pair<std::string, std::vector<uint8_t>>> more = {}) {
    more.push_back({"Tga/Wood.tga", SolidTga(16, 16, 0xC0, 0x80, 0x40)});
    more.push_back({"Tga/Leaf.tga", SolidTga(32, 16, 0x00, 0xFF, 0x00)});
    more.push_back({"Mesh/Test.msh", meshBytes});
    InstallArchive(more);
  }
  int Load(int vf, int ff, int scale = 256, bool withTextures = true, int weld = 0) {
    return LoadMesh(file, "Mesh/Test.msh", mesh, vf, ff, scale, withTextures ? &textures : nullptr,
                    weld);
  }
  Vec3 Vertex(int i) const { return MeshGetVertex(mesh, i); }
  int VertexShade(int i) const { return mesh.vertices[i * mesh.vertexStride + mesh.vertexShadeOffset]; }
  int FaceShade(int j) const { return mesh.faces[j * mesh.faceStride + mesh.faceShadeOffset]; }

  Mesh mesh{};
  MeshFile file{};
  TextureList textures{};
};

TEST_F(MeshFileTest, MalformedFilesAreRefusedWithTheirCodes) {
  using Bytes = std::vector<uint8_t>;
  auto put16 = [](Bytes& b, size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  };
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    int vf, ff;
    bool withTextures;
    int error;
  };
  const std::vector<Case> cases = {
      {"header only", [] { return Bytes(64, 0); }, 0, 0, true, kMeshFileMissing},
      {"short file", [] { return Bytes(10, 0); }, 0, 0, true, kMeshFileMissing},
      {"vertex count past the end",
       [&] { Bytes b = WriteMeshFile(Square()); put16(b, 52, 1000); return b; }, 0, 0, true,
       kMeshFileBadCounts},
      {"largest counts on a small file",
       [&] {
         Bytes b = WriteMeshFile(Square());
         for (size_t at = 52; at < 64; at += 2) put16(b, at, 65535);
         return b;
       },
       0, 0, true, kMeshFileBadCounts},
      {"face index past the vertices",
       [] { MeshFileData m = Square(); m.faces[4] = 4; return WriteMeshFile(m); }, 0, 0, true,
       kMeshFileBadCounts},
      {"texture name without terminator",
       [] { Bytes b = WriteMeshFile(TexturedSquare(2, 0)); b.pop_back(); return b; }, 2, 0, true,
       kMeshFileBadCounts},
      {"more names than the file holds",
       [&] { Bytes b = WriteMeshFile(TexturedSquare(2, 0)); put16(b, 62, 2); return b; }, 2, 0,
       true, kMeshFileBadCounts},
      {"per-corner coordinates without 3F pairs",
       [] { return WriteMeshFile(TexturedSquare(2, 0)); }, 0, 2, true, kMeshFileBadCounts},
      {"per-vertex coordinates without V pairs",
       [] { return WriteMeshFile(TexturedSquare(0, 2)); }, 2, 0, true, kMeshFileBadCounts},
      {"shade count neither V nor F",
       [] { MeshFileData m = Square(); m.shades = {1, 2, 3}; return WriteMeshFile(m); }, 1, 0,
       true, kMeshFileBadCounts},
      {"face shades read as vertex shades with an unused vertex",
       [] {
         MeshFileData m = Square();
         m.vertices.insert(m.vertices.end(), {5, 5, 5});
         m.shades = {10, 20};
         return WriteMeshFile(m);
       },
       1, 0, true, kMeshFileBadCounts},
      {"textured without a texture list", [] { return WriteMeshFile(TexturedSquare(2, 0)); }, 2,
       0, false, kMeshFileNoTextureList},
      {"textured without names",
       [] { MeshFileData m = TexturedSquare(2, 0); m.textureNames.clear(); return WriteMeshFile(m); },
       2, 0, true, kMeshFileBadTextures},
      {"face texture indices not one per face",
       [] { MeshFileData m = TexturedSquare(2, 0); m.faceTextures = {0}; return WriteMeshFile(m); },
       2, 0, true, kMeshFileBadTextures},
      {"two names without face indices",
       [] {
         MeshFileData m = TexturedSquare(2, 0);
         m.textureNames.push_back("Tga/Leaf.tga");
         return WriteMeshFile(m);
       },
       2, 0, true, kMeshFileBadTextures},
      {"face texture index past the names",
       [] { MeshFileData m = TexturedSquare(2, 0); m.faceTextures = {0, 1}; return WriteMeshFile(m); },
       2, 0, true, kMeshFileBadTextures},
      {"texture missing from the archive",
       [] {
         MeshFileData m = TexturedSquare(2, 0);
         m.textureNames = {"Tga/None.tga"};
         return WriteMeshFile(m);
       },
       2, 0, true, kMeshFileTextureFailed},
      {"undefined vertex format", [] { return WriteMeshFile(Square()); }, 4, 0, true,
       kMeshFileNoMemory},
  };
  // Wood is in the list beforehand, so that a case failing after its textures
  // loaded leaves the heap as it found it.
  Install(WriteMeshFile(Square()));
  int32_t wood = -1;
  ASSERT_EQ(TextureListLoad(textures, "Tga/Wood.tga", &wood), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(c.make());
    const int32_t baseline = BytesInUse();
    file.error = -1;
    EXPECT_EQ(Load(c.vf, c.ff, 256, c.withTextures), 0);
    EXPECT_EQ(file.error, c.error);
    EXPECT_EQ(file.payload, nullptr);
    EXPECT_EQ(mesh.vertices, nullptr);
    EXPECT_EQ(mesh.faces, nullptr);
    EXPECT_EQ(BytesInUse(), baseline);
  }
  // A name that is not in the archive at all.
  file.error = 0;
  EXPECT_EQ(LoadMesh(file, "Mesh/Gone.msh", mesh, 0, 0, 256, nullptr, 0), 0);
  EXPECT_EQ(file.error, kMeshFileMissing);
}

// A file read on its own holds its payload until MeshFileFree gives it back;
// a second free is harmless.
TEST_F(MeshFileTest, ReadFileKeepsItsPayloadUntilFreed) {
  Install(WriteMeshFile(Square()));
  const int32_t baseline = BytesInUse();
  ASSERT_EQ(MeshFileRead(file, "Mesh/Test.msh"), 1) << file.error;
  EXPECT_NE(file.payload, nullptr);
  EXPECT_NE(file.vertexData, nullptr);
  EXPECT_GT(BytesInUse(), baseline);
  MeshFileFree(file);
  EXPECT_EQ(file.payload, nullptr);
  EXPECT_EQ(file.vertexData, nullptr);
  EXPECT_EQ(BytesInUse(), baseline);
  MeshFileFree(file);
  EXPECT_EQ(BytesInUse(), baseline);
}

TEST_F(MeshFileTest, HeaderDefaultsScaleAndSixteenBitStorage) {
  MeshFileData m = Square();
  m.vertices[3] = 20000;  // doubles past 16 bits
  m.vertices[4] = -7;
  m.shades = {9, 99};
  m.vertexFormat = 0;
  m.faceFormat = 1;
  Install(WriteMeshFile(m));
  ASSERT_EQ(Load(-1, -1, 512), 1) << file.error;
  EXPECT_EQ(file.error, 0);
  EXPECT_EQ(file.payload, nullptr);
  EXPECT_EQ(mesh.vertexStride, 3);
  EXPECT_EQ(mesh.faceStride, 4);
  EXPECT_EQ(Vertex(1).x, int16_t(40000));
  EXPECT_EQ(Vertex(1).y, -14);
  EXPECT_EQ(Vertex(3).y, 200);
  EXPECT_EQ(FaceShade(0), 9);
  EXPECT_EQ(FaceShade(1), 99);
  EXPECT_EQ(mesh.listCount, 1);
  EXPECT_EQ(mesh.singleList.faceCount, 2);
  MeshFree(mesh);

  // Only the low 24 bits of the scale count; 200 shrinks with an arithmetic shift.
  ASSERT_EQ(Load(0, 0, 0x7F000000 | 200), 1);
  EXPECT_EQ(Vertex(1).y, (-7 * 200) >> 8);
  EXPECT_EQ(Vertex(3).x, 78);
}

TEST_F(MeshFileTest, ShadesConvertBetweenVerticesAndFaces) {
  struct Case {
    const char* what;
    std::vector<uint8_t> shades;
    int vf, ff;
    std::vector<int> vertexShades, faceShades;
  };
  const Case cases[] = {
      {"face shades as vertex means", {40, 100}, 1, 0, {40, 70, 70, 100}, {}},
      {"vertex shades as face thirds", {10, 20, 30, 200}, 0, 1, {}, {19, 83}},
      {"no shades: full light", {}, 1, 0, {255, 255, 255, 255}, {}},
      {"no shades on faces", {}, 0, 1, {}, {255, 255}},
      {"vertex shades as they are", {1, 2, 3, 4}, 1, 0, {1, 2, 3, 4}, {}},
      {"face shades as they are", {7, 8}, 0, 1, {}, {7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshFileData m = Square();
    m.shades = c.shades;
    Install(WriteMeshFile(m));
    ASSERT_EQ(Load(c.vf, c.ff), 1) << file.error;
    for (size_t i = 0; i < c.vertexShades.size(); ++i) EXPECT_EQ(VertexShade(int(i)), c.vertexShades[i]);
    for (size_t j = 0; j < c.faceShades.size(); ++j) EXPECT_EQ(FaceShade(int(j)), c.faceShades[j]);
    MeshFree(mesh);
  }
}

TEST_F(MeshFileTest, TexturedMeshesShareTexturesByName) {
  // Mesh one names Wood; mesh two names Leaf and Wood per face.
  MeshFileData two = TexturedSquare(0, 2);
  two.textureNames = {"Tga/Leaf.tga", "TGA/WOOD.TGA"};
  two.faceTextures = {0, 1};
  Install(WriteMeshFile(TexturedSquare(2, 0)), {{"Mesh/Two.msh", WriteMeshFile(two)}});

  ASSERT_EQ(Load(2, 0), 1) << file.error;
  EXPECT_EQ(textures.count, 1);
  EXPECT_EQ(mesh.listCount, 1);
  EXPECT_EQ(mesh.singleList.textureIndex, 0);
  EXPECT_EQ(mesh.singleList.faceCount, 2);
  EXPECT_EQ(mesh.vertices[1 * 5 + 3], 256);  // u of vertex 1

  Mesh second{};
  MeshFile secondFile{};
  ASSERT_EQ(LoadMesh(secondFile, "Mesh/Two.msh", second, 0, 2, 256, &textures, 0), 1)
      << secondFile.error;
  EXPECT_EQ(textures.count, 2);  // Wood was not loaded again
  ASSERT_EQ(second.listCount, 2);
  // Face 1 (Wood, list index 0) comes first, then face 0 (Leaf, index 1).
  EXPECT_EQ(second.lists[0].textureIndex, 0);
  EXPECT_EQ(second.lists[0].faceCount, 1);
  EXPECT_EQ(second.lists[1].textureIndex, 1);
  EXPECT_EQ(MeshGetFace(second, 0).b, 3);
  EXPECT_EQ(MeshGetFace(second, 1).b, 1);
  MeshFree(second);
}

TEST_F(MeshFileTest, UntexturedLoadGroupsByFileNumbersAndWeldJoinsDuplicates) {
  MeshFileData m = Square();
  // A fifth vertex on top of vertex 1 used by face 1.
  m.vertices.insert(m.vertices.end(), {101, 0, 0});
  m.faces = {0, 1, 2, 4, 3, 2};
  m.faceTextures = {3, 1};
  m.textureNames = {"a", "b", "c", "d"};
  Install(WriteMeshFile(m));
  ASSERT_EQ(Load(0, 0, 256, false, 1), 1) << file.error;
  EXPECT_EQ(mesh.vertexCount, 4);
  ASSERT_EQ(mesh.listCount, 2);
  EXPECT_EQ(mesh.lists[0].textureIndex, 1);
  EXPECT_EQ(mesh.lists[1].textureIndex, 3);
  EXPECT_EQ(MeshGetFace(mesh, 0).a, 1);  // the old face 1, vertex 4 now 1
  EXPECT_EQ(textures.count, 0);
}

}  // namespace

namespace {

MeshFileData FullFile() {
  MeshFileData m = TexturedSquare(3, 0);
  m.shades = {10, 20, 30, 40};
  m.faceTextures = {1, 0};
  m.textureNames = {"Tga/Wood.tga", "Tga/Leaf.tga"};
  return m;
}

TEST_F(MeshFileTest, EveryTruncationIsRefused) {
  const std::vector<uint8_t> whole = WriteMeshFile(FullFile());
  Install(whole);
  ASSERT_EQ(Load(3, 0), 1) << file.error;
  MeshFree(mesh);
  const int32_t baseline = BytesInUse();
  for (size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    Install(std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
    EXPECT_EQ(Load(3, 0), 0);
    EXPECT_EQ(file.error, length <= 64 ? kMeshFileMissing : kMeshFileBadCounts);
    EXPECT_EQ(BytesInUse(), baseline);
  }
}

TEST_F(MeshFileTest, MutatedFilesEndInDocumentedCodes) {
  const std::vector<uint8_t> whole = WriteMeshFile(FullFile());
  Install(whole);
  ASSERT_EQ(Load(-1, -1), 1) << file.error;
  MeshFree(mesh);
  const int32_t baseline = BytesInUse();
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  const int documented[] = {0, 1, 2, 4, 8, 9, 10, 12, 13};
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> bytes = whole;
    const int flips = 1 + int(next() % 3);
    for (int k = 0; k < flips; ++k) {
      // Mostly the counts and formats, sometimes the payload.
      const size_t at = next() % 4 ? 48 + next() % 16 : next() % bytes.size();
      bytes[at] ^= uint8_t(1 << (next() % 8));
    }
    Install(bytes);
    const int ok = Load(-1, -1);
    SCOPED_TRACE(round);
    EXPECT_NE(std::find(std::begin(documented), std::end(documented), file.error), std::end(documented));
    EXPECT_EQ(ok, file.error == 0);
    MeshFree(mesh);
    EXPECT_EQ(BytesInUse(), baseline);
  }
}

}  // namespace
