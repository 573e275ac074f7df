// Mesh files the fuzzer found mishandled, each run through the mesh
// harness (every demo format pair, then a draw) and loaded directly in the
// format pair that went wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/render/texture.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz_regressions/harnesses.h"

using namespace tessalo;

namespace {

struct Counts {
  int16_t vertexFormat, faceFormat;
  uint16_t vertices, faces, texCoords, faceTextures, shades, names;
};

// A 64-byte header with the counts, then `body` as the parts and names.
std::vector<uint8_t> MeshBytes(const Counts& c, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out(64, 0);
  const uint16_t words[8] = {uint16_t(c.vertexFormat), uint16_t(c.faceFormat), c.vertices,
                             c.faces, c.texCoords, c.faceTextures, c.shades, c.names};
  for (int k = 0; k < 8; ++k) {
    out[48 + 2 * k] = uint8_t(words[k]);
    out[49 + 2 * k] = uint8_t(words[k] >> 8);
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> Text(const std::string& s) {
  std::vector<uint8_t> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}

struct Case {
  const char* name;
  std::vector<uint8_t> file;
  int32_t vertexFormat, faceFormat;
};

std::vector<Case> Cases() {
  return {
      // Shades per vertex were addressed inside a vertex array that a mesh
      // without vertices does not have.
      {"no vertices, no faces, one texture", MeshBytes({0, 0, 0, 0, 0, 0, 0, 1}, Text("Tga/A.tga")),
       kFormatShade, kFormatTexCoords},
      {"no vertices, no faces, untextured", MeshBytes({0, 0, 0, 0, 0, 0, 0, 0}, {}), kFormatShade,
       kFormatShade},
  };
}

class MeshFileRegression : public ::testing::TestWithParam<size_t> {};

TEST_P(MeshFileRegression, LoadsOrIsRefusedCleanly) {
  const Case c = Cases()[GetParam()];
  SCOPED_TRACE(c.name);
  regress::Run(FuzzHarness_mesh, c.file);

  fuzz::ArmletRuntime runtime(kArmletHeapSize);
  const std::vector<uint8_t> archive =
      fuzz::StoredArchive({{"Mesh/M.msh", c.file}, {"Tga/A.tga", fuzz::PatternTga(16, 16, 1)}});
  runtime.UseArchive(archive.data(), archive.size());
  TextureList textures{};
  ASSERT_EQ(TextureListInit(textures, 4), 1);
  MeshFile file{};
  Mesh mesh{};
  if (LoadMesh(file, "Mesh/M.msh", mesh, c.vertexFormat, c.faceFormat, 200, &textures, 1)) {
    EXPECT_EQ(file.error, 0);
    MeshFree(mesh);
  } else {
    EXPECT_NE(file.error, 0);
  }
  TextureListFree(textures);
  EXPECT_EQ(runtime.InUse(), 0);
  EXPECT_TRUE(runtime.HeapSound());
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshFileRegression, ::testing::Range<size_t>(0, Cases().size()));

}  // namespace
