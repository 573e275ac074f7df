// Writes seed corpora of the fuzz targets: fuzz_seeds OUT_DIR makes
// OUT_DIR/<target>/ for every target and fills it with valid inputs of the
// kinds the tests build (streams, archives, pictures, meshes, settings,
// registry files, scripts, command lines) and, when assetgen is part of the
// tree, pieces of the demo data itself. Nothing binary is kept in the
// sources: the corpora are made by the build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "formats/raw_trailer.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/lib/meshfile/mesh_writer.h"
#include "tools/lib/pak/pak_writer.h"
#include "tools/lib/sortz/sortz_encoder.h"
#ifdef TESSALO_HAVE_ASSETGEN
#include "tools/generators/assetgen/assets.h"
#endif

using namespace tessalo;

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

fs::path g_out;
int g_count = 0;

void Put(const std::string& target, const Bytes& bytes) {
  const fs::path dir = g_out / target;
  fs::create_directories(dir);
  char name[32];
  std::snprintf(name, sizeof name, "seed-%04d", g_count++);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
void PutText(const std::string& target, const std::string& text) {
  Put(target, Bytes(text.begin(), text.end()));
}

Bytes Text(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"the ", "pak ", "archive ", "holds ", "meshes ",
                                       "and ", "images, ", "read ", "whole ", "into ",
                                       "memory.\n", "blocks ", "a ", "checksum; "};
  std::mt19937 rng(seed);
  Bytes v;
  while (v.size() < n) {
    for (const char* w = kWords[rng() % 14]; *w && v.size() < n; ++w) v.push_back(uint8_t(*w));
  }
  return v;
}
Bytes Random(size_t n, uint32_t seed, int alphabet) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (auto& b : v) b = uint8_t(rng() % alphabet);
  return v;
}

// A cube of 8 vertices and 12 faces, mapped per face, shaded per vertex,
// its faces split between two textures. The first six bytes place the
// mesh target's camera 500 units back.
Bytes Cube(bool twoTextures, bool vertexMapped) {
  MeshFileData m;
  m.vertexFormat = 1;
  m.faceFormat = 2;
  for (int i = 0; i < 8; ++i) {
    m.vertices.push_back(int16_t(i & 1 ? 100 : -100));
    m.vertices.push_back(int16_t(i & 2 ? 100 : -100));
    m.vertices.push_back(int16_t(i & 4 ? 100 : -100));
    m.shades.push_back(uint8_t(60 + 20 * i));
  }
  const uint16_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                 {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : faces) m.faces.insert(m.faces.end(), f, f + 3);
  if (vertexMapped) {
    for (int i = 0; i < 8; ++i) {
      m.texCoords.push_back(int16_t(i * 7));
      m.texCoords.push_back(int16_t(i * 5));
    }
  } else {
    for (int j = 0; j < 36; ++j) {
      m.texCoords.push_back(int16_t((j % 3) * 15));
      m.texCoords.push_back(int16_t((j % 2) * 15));
    }
  }
  if (twoTextures) {
    for (int j = 0; j < 12; ++j) m.faceTextures.push_back(uint16_t(j & 1));
    m.textureNames = {"Tga/A.tga", "tga\\b.TGA"};
  } else {
    m.textureNames = {"Tga/A.tga"};
  }
  Bytes b = WriteMeshFile(m);
  const int16_t camera[3] = {0, 0, -500};
  for (int k = 0; k < 3; ++k) {
    b[2 * k] = uint8_t(camera[k]);
    b[2 * k + 1] = uint8_t(uint16_t(camera[k]) >> 8);
  }
  return b;
}

uint32_t Get16(const Bytes& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }

// A demo mesh with its texture names replaced by the ones the mesh target's
// archive holds, so that it loads and draws there.
Bytes Retextured(Bytes b) {
  if (b.size() < 64) return b;
  const uint64_t names = 64 + Get16(b, 52) * 6ull + Get16(b, 54) * 6ull + Get16(b, 56) * 4ull +
                         Get16(b, 58) * 2ull + Get16(b, 60);
  const uint32_t count = Get16(b, 62);
  if (names > b.size()) return b;
  b.resize(names);
  for (uint32_t k = 0; k < count; ++k) {
    const std::string n = k % 2 ? "Tga/B.tga" : "Tga/A.tga";
    b.insert(b.end(), n.begin(), n.end());
    b.push_back(0);
  }
  b[0] = b[1] = b[2] = b[3] = 0;
  b[4] = uint8_t(uint16_t(-600));
  b[5] = uint8_t(uint16_t(-600) >> 8);
  return b;
}

void SortzSeeds(const Bytes& data) {
  if (data.empty()) return;
  Put("fuzz_sortz", SortzEncode(data.data(), data.size()));
  if (data.size() >= 2) {
    SortzEncodeOptions o;
    o.lastByteSum = true;
    o.capacity = uint32_t(data.size() + 40);
    Put("fuzz_sortz", SortzEncode(data.data(), data.size(), o));
  }
}

void RoundTripSeeds(const Bytes& data, uint8_t options) {
  Bytes b = {options};
  b.insert(b.end(), data.begin(), data.end());
  Put("fuzz_roundtrip", b);
}

Bytes Archive(const std::vector<PakInput>& inputs, PakMode mode, uint32_t block = 0) {
  PakBuildResult r = PakBuild(inputs, mode, block);
  return r.error.empty() ? r.archive : Bytes{};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR\n");
    return 2;
  }
  g_out = argv[1];

  // Streams and round trips of text-like, random and patterned data.
  const std::vector<Bytes> blocks = {Text(1, 1),     Text(2, 2),         Text(300, 3),
                                     Text(5000, 4),  Random(64, 5, 256), Random(700, 6, 4),
                                     Bytes(200, 7),  Random(3000, 8, 256)};
  for (size_t i = 0; i < blocks.size(); ++i) {
    SortzSeeds(blocks[i]);
    RoundTripSeeds(blocks[i], uint8_t(i * 37));
  }
  RoundTripSeeds({}, 0);

  // Archives: stored, compressed, several chunks, directories, empty files.
  const std::vector<PakInput> files = {
      {"", "Readme.txt", Text(120, 9)},
      {"Tga24", "Bird.tga", fuzz::PatternTga(16, 16, 4)},
      {"Mesh", "Cube.msh", Cube(true, false)},
      {"Mesh/Sub", "Empty.bin", {}},
  };
  Put("fuzz_pak", Archive(files, PakMode::kStore));
  Put("fuzz_pak", Archive(files, PakMode::kCompress));
  Put("fuzz_pak", Archive(files, PakMode::kAuto, 100));
  Put("fuzz_pak", Archive({{"", "A", Text(900, 10)}}, PakMode::kCompress, 256));
  Put("fuzz_pak", Bytes(16, 0));
  // The pak tool's lister and cat path read the same images, with and
  // without a manifest.
  Put("fuzz_pak_tool", Archive(files, PakMode::kAuto, 100));
  Put("fuzz_pak_tool", Archive(files, PakMode::kStore));
  Put("fuzz_pak_tool", PakBuild(files, PakMode::kAuto, 100, false).archive);
  Put("fuzz_pak_tool", Bytes(16, 0));

  // Pictures.
  for (int size : {1, 16, 32}) Put("fuzz_tga", fuzz::PatternTga(size, size / 2 + 1, uint8_t(size)));
  Put("fuzz_tga", fuzz::PatternTga(16, 64, 9));

  // Meshes.
  Put("fuzz_mesh", Cube(false, false));
  Put("fuzz_mesh", Cube(true, false));
  Put("fuzz_mesh", Cube(true, true));

  // Settings, registry files, scripts, command lines.
  Bytes settings(268, 0);
  const uint8_t keys[8] = {37, 39, 38, 40, 193, 194, 195, 196};
  for (int i = 0; i < 8; ++i) settings[1 + i] = keys[i];
  Put("fuzz_settings", settings);
  Put("fuzz_settings", Bytes(settings.begin(), settings.begin() + 100));
  PutText("fuzz_registry", "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n");
  PutText("fuzz_registry",
          "# the device's registry\r\n;comment\r\nHKEY_LOCAL_MACHINE\\Software=\r\n"
          "hkey_local_machine/software/tessalo=\\Storage Card\\Games\r\n");
  PutText("fuzz_script", "# a session\n0 tick 40\n1 tap 120 160\n3 key 13\n5 down 10 20\n"
                         "6 move 11 21\n7 up\n8 keydown 37\n9 keyup 37\n10 focus 0\n11 quit\n");
  PutText("fuzz_script", "2 down -32768 32767\n1 focus 1 # late\n");
  const std::vector<std::string> lines = {
      std::string("--headless\0--frames\0" "10\0--tick-ms\0" "33", 34),
      std::string("--input\0s.txt\0--display-mode\0" "2\0--stats", 35),
      std::string("--run-demo\0" "16\0--shots\0out\0--every\0" "3\0--scale\0" "3", 38),
      std::string("--help", 6),
  };
  for (const std::string& l : lines) PutText("fuzz_command_line", l);

  // Raw images: whole ones of a few sizes, and code without its trailer.
  for (size_t n : {4, 64, 1000}) Put("fuzz_raw_image", formats::WithRawTrailer(Random(n, uint32_t(n), 256)));
  Put("fuzz_raw_image", Random(64, 11, 256));

  // Inputs that once went wrong (their tests are in tests/fuzz_regressions):
  // every fuzz run replays them first, under clang's sanitizers.
  {
    Bytes noVertices(64, 0);
    noVertices[62] = 1;  // one texture name, no vertices, no faces
    const std::string name = "Tga/A.tga";
    noVertices.insert(noVertices.end(), name.begin(), name.end());
    noVertices.push_back(0);
    Put("fuzz_mesh", noVertices);
    PutText("fuzz_script", "2147483632 key 13\n2147483632 tap 1 2\n");
  }

#ifdef TESSALO_HAVE_ASSETGEN
  // The demo data: small pictures and meshes as they are, pieces of them as
  // streams, a few of them as an archive.
  std::vector<PakInput> someFiles;
  for (const assetgen::OutputFile& f : assetgen::MakeAllFiles()) {
    const bool mesh = f.name.size() > 4 && f.name.substr(f.name.size() - 4) == ".msh";
    if (f.bytes.size() <= 40000) {
      Put(mesh ? "fuzz_mesh" : "fuzz_tga", mesh ? Retextured(f.bytes) : f.bytes);
    }
    const Bytes piece(f.bytes.begin(), f.bytes.begin() + std::min<size_t>(f.bytes.size(), 4096));
    if (g_count % 3 == 0) SortzSeeds(piece);
    if (someFiles.size() < 4 && f.bytes.size() <= 8000) {
      const size_t slash = f.name.rfind('/');
      someFiles.push_back({slash == std::string::npos ? "" : f.name.substr(0, slash),
                           f.name.substr(slash == std::string::npos ? 0 : slash + 1), f.bytes});
    }
  }
  Put("fuzz_pak", Archive(someFiles, PakMode::kAuto));
  // Every slot on the intact data, and with one byte changed in a header.
  for (uint8_t slot = 0; slot < 15; ++slot) {
    Put("fuzz_slots", {slot});
    Put("fuzz_slots", {slot, uint8_t(slot * 7), uint8_t(52 + slot % 8), 0, 0x01});
  }
#endif
  std::printf("fuzz_seeds: %d seeds in %s\n", g_count, g_out.c_str());
  return 0;
}
