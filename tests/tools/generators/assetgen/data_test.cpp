// The generated data file by file: the same bytes on every run, the TGA
// layout the loader accepts, sizes the textures accept, the key colours the
// demos make transparent, and every name the demos open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

#include "tests/tools/generators/assetgen/demo_files.h"
#include "tools/generators/assetgen/assets.h"
#include "tools/lib/pak/pak_writer.h"

namespace fs = std::filesystem;
using assetgen::OutputFile;
using assetgen::Picture;

namespace {

const std::vector<OutputFile>& Files() {
  static const std::vector<OutputFile> files = assetgen::MakeAllFiles();
  return files;
}

const std::vector<Picture>& Pictures() {
  static const std::vector<Picture> pictures = assetgen::MakePictures();
  return pictures;
}

std::map<std::string, std::vector<uint8_t>> ReadTree(const fs::path& root) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[fs::relative(e.path(), root).generic_string()] =
        std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

TEST(AssetData, TwoRunsOfTheProgramWriteTheSameBytesAsTheLibrary) {
  const fs::path base = fs::temp_directory_path() / ("assetgen_test_" + std::to_string(::getpid()));
  fs::remove_all(base);
  std::map<std::string, std::vector<uint8_t>> runs[2];
  for (int run = 0; run < 2; ++run) {
    const fs::path dir = base / std::to_string(run);
    const std::string command = std::string(ASSETGEN_PATH) + " '" + dir.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    runs[run] = ReadTree(dir);
  }
  fs::remove_all(base);
  EXPECT_EQ(runs[0], runs[1]);
  ASSERT_EQ(runs[0].size(), Files().size());
  for (const OutputFile& f : Files()) {
    ASSERT_TRUE(runs[0].count(f.name)) << f.name;
    EXPECT_EQ(runs[0][f.name], f.bytes) << f.name;
  }
}

TEST(AssetData, ArchiveIsTheSameOnEveryBuild) {
  std::vector<PakInput> inputs;
  for (const OutputFile& f : Files()) inputs.push_back(PakInputFromPath(f.name, f.bytes));
  const PakBuildResult a = PakBuild(inputs, PakMode::kAuto);
  const PakBuildResult b = PakBuild(inputs, PakMode::kAuto);
  ASSERT_TRUE(a.error.empty()) << a.error;
  EXPECT_EQ(a.archive, b.archive);
}

TEST(AssetData, EveryFileTheDemosOpenIsThere) {
  std::set<std::string> names;
  for (const OutputFile& f : Files()) {
    EXPECT_TRUE(names.insert(f.name).second) << "twice: " << f.name;
    EXPECT_LT(f.bytes.size(), kPakSlotFileLimit) << f.name << " would not fit the heap";
  }
  for (const DemoPicture& p : kDemoPictures) EXPECT_TRUE(names.count(p.name)) << p.name;
  for (const DemoSlot& s : kDemoSlots)
    for (const DemoMesh& m : s.meshes) EXPECT_TRUE(names.count(m.name)) << m.name;
}

// The loader reads the 18-byte header, then width x height blue-green-red
// triples, bottom row first; every stored colour is the palette colour of its
// index, so the screen shows exactly what the contact sheet shows.
TEST(AssetData, PicturesAreUncompressed24BitTgaInPaletteColours) {
  std::map<std::string, const OutputFile*> byName;
  for (const OutputFile& f : Files()) byName[f.name] = &f;
  for (const Picture& p : Pictures()) {
    SCOPED_TRACE(p.name);
    const std::vector<uint8_t>& t = byName.at(p.name)->bytes;
    ASSERT_EQ(t.size(), 18u + size_t(p.width) * p.height * 3);
    EXPECT_EQ(t[0], 0);   // no image ID
    EXPECT_EQ(t[1], 0);   // no colour map
    EXPECT_EQ(t[2], 2);   // uncompressed true-colour
    EXPECT_EQ(t[12] | t[13] << 8, p.width);
    EXPECT_EQ(t[14] | t[15] << 8, p.height);
    EXPECT_EQ(t[16], 24);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const uint8_t* px = &t[18 + (size_t(p.height - 1 - y) * p.width + x) * 3];
        const uint8_t b = px[0], g = px[1], r = px[2];
        const uint8_t index = uint8_t((r & 0xC0) | ((g >> 5) << 3) | (b >> 5));
        ASSERT_EQ(index, p.indices[size_t(y) * p.width + x]) << x << "," << y;
        ASSERT_EQ(r, (index & 0xC0) | 0x1F);
        ASSERT_EQ(g, ((index >> 3) & 7) << 5 | 0x1F);
        ASSERT_EQ(b, (index & 7) << 5 | 0x1F);
      }
    }
  }
}

TEST(AssetData, EveryPictureHasATextureSize) {
  for (const Picture& p : Pictures()) {
    EXPECT_TRUE(PowerOfTwo(p.width) && p.width >= 16 && p.width <= 128) << p.name;
    EXPECT_TRUE(PowerOfTwo(p.height) && p.height <= 128) << p.name;
  }
}

// A sprite's key colour frames the figure (its corners are transparent) and
// the figure itself never takes it; pictures without key still use it freely.
TEST(AssetData, KeyColoursAreWhereTheDemosMakeThemTransparent) {
  std::map<std::string, const Picture*> byName;
  for (const Picture& p : Pictures()) byName[p.name] = &p;
  for (const DemoPicture& d : kDemoPictures) {
    if (d.key < 0) continue;
    SCOPED_TRACE(d.name);
    const Picture& p = *byName.at(d.name);
    const auto at = [&](int x, int y) { return p.indices[size_t(y) * p.width + x]; };
    EXPECT_EQ(at(0, 0), d.key);
    EXPECT_EQ(at(p.width - 1, 0), d.key);
    EXPECT_EQ(p.transparent, d.key);
    size_t keyed = 0;
    for (uint8_t i : p.indices) keyed += i == d.key;
    // Enough figure to see, enough key to cut it out.
    EXPECT_GT(keyed, p.indices.size() / 50);
    EXPECT_LT(keyed, p.indices.size() * 9 / 10);
  }
}

namespace {

uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
int16_t S16(const std::vector<uint8_t>& b, size_t at) { return int16_t(U16(b, at)); }

}  // namespace

// The mesh payload hangs together: indices in range, per-corner texture
// coordinates for every face, per-face texture numbers naming a texture, and
// no face spanning so many texture repeats that the perspective span filler
// would overflow (a few repeats per face at most).
TEST(AssetData, MeshFilesHangTogether) {
  for (const OutputFile& f : Files()) {
    if (f.name.rfind("Mesh/", 0) != 0) continue;
    SCOPED_TRACE(f.name);
    const std::vector<uint8_t>& b = f.bytes;
    ASSERT_GE(b.size(), 65u);
    const size_t V = U16(b, 52), F = U16(b, 54), P = U16(b, 56), I = U16(b, 58), S = U16(b, 60),
                 N = U16(b, 62);
    EXPECT_EQ(P, 3 * F);
    EXPECT_TRUE(I == 0 || I == F);
    EXPECT_TRUE(I != 0 || N == 1);
    EXPECT_TRUE(S == 0 || S == V || S == F);
    const size_t faces = 64 + V * 6, uv = faces + F * 6, index = uv + P * 4;
    const size_t names = index + I * 2 + S;
    ASSERT_LE(names, b.size());
    size_t count = 0;
    for (size_t at = names; at < b.size(); ++at) count += b[at] == 0;
    EXPECT_EQ(count, N);
    EXPECT_EQ(b.back(), 0);
    for (size_t j = 0; j < F; ++j) {
      for (int k = 0; k < 3; ++k) ASSERT_LT(U16(b, faces + j * 6 + k * 2), V) << "face " << j;
      if (I) {
        ASSERT_LT(U16(b, index + j * 2), N) << "face " << j;
      }
      for (int axis = 0; axis < 2; ++axis) {
        int lo = 32767, hi = -32768;
        for (int k = 0; k < 3; ++k) {
          const int t = S16(b, uv + (j * 3 + k) * 4 + axis * 2);
          lo = std::min(lo, t), hi = std::max(hi, t);
        }
        EXPECT_LE(hi - (lo & ~0xFF), 4 * 256) << "face " << j << (axis ? " v" : " u");
      }
    }
  }
}
