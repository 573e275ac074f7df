// meshview and the engine run: the converted sphere drawn by the engine has
// no background inside its silhouette in any format; pictures come from an
// archive built by the pak tool or from a folder; every tool has --help.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/fixtures.h"
#include "tools/lib/picture/image_io.h"
#include "tools/lib/engineview/engine_view.h"

namespace {



// Background pixels the border cannot reach without crossing the mesh.
int Holes(const Frame& f) {
  std::vector<uint8_t> outside(f.drawn.size(), 0);
  std::vector<int> stack;
  auto push = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= kFrameWidth || y >= kFrameHeight) return;
    const int i = y * kFrameWidth + x;
    if (f.drawn[size_t(i)] || outside[size_t(i)]) return;
    outside[size_t(i)] = 1;
    stack.push_back(i);
  };
  for (int x = 0; x < kFrameWidth; ++x) push(x, 0), push(x, kFrameHeight - 1);
  for (int y = 0; y < kFrameHeight; ++y) push(0, y), push(kFrameWidth - 1, y);
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    push(i % kFrameWidth + 1, i / kFrameWidth), push(i % kFrameWidth - 1, i / kFrameWidth);
    push(i % kFrameWidth, i / kFrameWidth + 1), push(i % kFrameWidth, i / kFrameWidth - 1);
  }
  int holes = 0;
  for (size_t i = 0; i < f.drawn.size(); ++i) holes += !f.drawn[i] && !outside[i];
  return holes;
}

class MeshView : public fixtures::TempFolderTest {};

TEST_F(MeshView, ConvertedSphereHasNoHolesAtItsSeams) {
  fixtures::WriteObj(Path("ball.obj"), fixtures::MakeSphere(101, 100), "skin.png");
  std::vector<uint8_t> tga = EncodeTga24(64, 64, std::vector<uint8_t>(64 * 64 * 3, 0xC0));
  for (const char* format : {"1,2", "3,0", "0,1"}) {
    const auto r = fixtures::RunTool(MESHCONV_TOOL, {Path("ball.obj"), Path("ball.msh"), "--format", format});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<uint8_t> mesh;
    std::string error;
    ASSERT_TRUE(ReadFileBytes(Path("ball.msh"), mesh, error));
    const std::vector<uint8_t> archive =
        BuildArchive({{"Mesh/Ball.msh", mesh}, {"Tga24/skin.tga", tga}}, PakMode::kStore, error);
    for (int weld = 0; weld <= 1; ++weld) {
      ViewSettings s;
      s.load.weld = weld;
      std::vector<Frame> frames;
      ASSERT_TRUE(RenderTurntable(archive, "Mesh/Ball.msh", s, 8, frames, error)) << error;
      for (size_t k = 0; k < frames.size(); ++k) {
        int drawn = 0;
        for (uint8_t d : frames[k].drawn) drawn += d;
        EXPECT_GT(drawn, 15000) << format << " view " << k;  // a disc of radius ~80 pixels
        EXPECT_EQ(Holes(frames[k]), 0) << format << " weld " << weld << " view " << k;
      }
    }
  }
}

// The holes check itself: a mesh with a face missing shows background
// inside its outline.
TEST(HolesCheck, FindsAMissingFace) {
  Frame f;
  f.drawn.assign(size_t(kFrameWidth) * kFrameHeight, 0);
  for (int y = 100; y < 200; ++y)
    for (int x = 50; x < 150; ++x) f.drawn[size_t(y) * kFrameWidth + x] = !(y > 140 && y < 150 && x > 90 && x < 95);
  EXPECT_EQ(Holes(f), 9 * 4);
}

TEST_F(MeshView, ContactSheetFromAPakAndATurntable) {
  std::filesystem::create_directories(Path("data/Mesh"));
  std::filesystem::create_directories(Path("data/Tga24"));
  fixtures::WriteObj(Path("ball.obj"), fixtures::MakeSphere(12, 16), "skin.png");
  ASSERT_EQ(fixtures::RunTool(MESHCONV_TOOL, {Path("ball.obj"), Path("data/Mesh/Ball.msh")}).exitCode, 0);
  RgbaImage skin{32, 32, std::vector<uint8_t>(32 * 32 * 4, 200)};
  std::string pngError;
  ASSERT_TRUE(WriteRgbaPng(Path("skin.png"), skin, pngError)) << pngError;
  ASSERT_EQ(fixtures::RunTool(IMGCONV_TOOL, {Path("skin.png"), Path("data/Tga24/skin.tga")}).exitCode, 0);
  const auto packed = fixtures::RunTool(PAK_TOOL, {"build", Path("data"), Path("Data.pak")});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;

  const auto r = fixtures::RunTool(MESHVIEW_TOOL, {"Mesh/Ball.msh", "--pak", Path("Data.pak"), "--out", Path("sheet.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
  RgbaImage sheet;
  std::string error;
  ASSERT_TRUE(ReadPicture(Path("sheet.png"), sheet, error)) << error;
  EXPECT_EQ(sheet.width, 4 * kFrameWidth);
  EXPECT_EQ(sheet.height, 2 * kFrameHeight);

  // From disk with the textures from a folder; a turntable of three.
  const auto t = fixtures::RunTool(MESHVIEW_TOOL, {Path("data/Mesh/Ball.msh"), "--textures", Path("data/Tga24"), "--frames",
                                     "3", "--out", Path("turn")});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  for (const char* f : {"frame_000.png", "frame_001.png", "frame_002.png"})
    EXPECT_TRUE(std::filesystem::exists(Path("turn/") + f)) << f;
  EXPECT_FALSE(std::filesystem::exists(Path("turn/frame_003.png")));
}

TEST_F(MeshView, BadMeshFilesFailWithAMessage) {
  fixtures::WriteObj(Path("ball.obj"), fixtures::MakeSphere(6, 8), "");
  ASSERT_EQ(fixtures::RunTool(MESHCONV_TOOL, {Path("ball.obj"), Path("good.msh")}).exitCode, 0);
  const std::string good = fixtures::ReadText(Path("good.msh"));
  std::string badFormat = good;
  badFormat[50] = 2;  // face format 2 without 3F texture coordinate pairs
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"short.msh", good.substr(0, 40), "64-byte header"},
      {"cut.msh", good.substr(0, good.size() / 2), "past the end"},
      {"format.msh", badFormat, "error 8"},
  };
  for (const Case& c : cases) {
    fixtures::WriteText(Path(c.name), c.bytes);
    const auto r = fixtures::RunTool(MESHVIEW_TOOL, {Path(c.name), "--out", Path("o.png")});
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
  EXPECT_EQ(fixtures::RunTool(MESHVIEW_TOOL, {Path("missing.msh")}).exitCode, 1);
  EXPECT_EQ(fixtures::RunTool(MESHVIEW_TOOL, {Path("good.msh"), "--frames", "2"}).exitCode, 1);  // needs --out
}

TEST(Tools, EveryToolHasHelp) {
  for (const char* tool : {MESHCONV_TOOL, IMGCONV_TOOL, MESHVIEW_TOOL}) {
    const auto r = fixtures::RunTool(tool, {"--help"});
    EXPECT_EQ(r.exitCode, 0) << tool;
    EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << tool << ": " << r.out;
  }
}

}  // namespace
