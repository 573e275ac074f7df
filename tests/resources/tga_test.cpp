// TGA loading through the archive: the colour rule, the average index, and
// the refusals, which must leave no allocation and no open handle behind.
#include <gtest/gtest.h>

#include "resources/pak_archive.h"
#include "resources/tga.h"
#include "resources_fixture.h"
#include "tools/lib/pak/pak_writer.h"

using namespace tessalo;

namespace {

struct Bgr {
  uint8_t b, g, r;
};

std::vector<uint8_t> Tga(uint16_t w, uint16_t h, const std::vector<Bgr>& pixels,
                         uint8_t type = 2, uint8_t depth = 24) {
  std::vector<uint8_t> t(18, 0);
  t[2] = type;
  t[12] = static_cast<uint8_t>(w);
  t[13] = static_cast<uint8_t>(w >> 8);
  t[14] = static_cast<uint8_t>(h);
  t[15] = static_cast<uint8_t>(h >> 8);
  t[16] = depth;
  for (const Bgr& p : pixels) t.insert(t.end(), {p.b, p.g, p.r});
  return t;
}

class TgaTest : public ResourcesTest {
 protected:
  void Pack(std::vector<PakInput> inputs, PakMode mode = PakMode::kAuto) {
    const PakBuildResult built = PakBuild(inputs, mode);
    ASSERT_TRUE(built.error.empty());
    UseArchive(built.archive);
  }
  bool AllHandlesFree() {
    for (const PakFile& f : PakSystem().files) {
      if (f.open) return false;
    }
    return true;
  }
};

TEST_F(TgaTest, ColourIndicesAndAverage) {
  const std::vector<Bgr> pixels = {
      {255, 255, 255}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0},  // white, red, green, blue
      {0x20, 0x20, 0x40}, {0x1F, 0xDF, 0xBF}, {0, 0, 0}, {0x80, 0x80, 0x80},
  };
  for (const PakMode mode : {PakMode::kStore, PakMode::kCompress}) {
    Pack({{"Tga24", "Feuil2.tga", Tga(4, 2, pixels)}}, mode);
    int32_t w = 0, h = 0;
    uint8_t* image = nullptr;
    uint8_t average = 0;
    ASSERT_EQ(LoadTga("Tga24/Feuil2.tga", &w, &h, &image, &average), 1);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    const std::vector<uint8_t> got(image, image + 8);
    EXPECT_EQ(got, (std::vector<uint8_t>{0xFF, 0xC0, 0x38, 0x07, 0x49, 0xB0, 0x00, 0xA4}));
    // Sums 701 blue, 893 green, 893 red over 8 pixels: 87, 111, 111, whose
    // colour index is red 01, green 011, blue 010.
    EXPECT_EQ(average, 0x5A);
    Free(image);
    EXPECT_EQ(InUse(), 0);
    EXPECT_TRUE(AllHandlesFree());
    EXPECT_EQ(LoadTga("Tga24/Feuil2.tga", &w, &h, &image, nullptr), 1);
    Free(image);
  }
}

TEST_F(TgaTest, RefusedFilesLeaveNothingBehind) {
  const std::vector<Bgr> four(4, Bgr{1, 2, 3});
  std::vector<uint8_t> shortFile = Tga(2, 2, four);
  shortFile.pop_back();
  Pack({
      {"", "rle.tga", Tga(2, 2, four, 10)},
      {"", "deep.tga", Tga(2, 2, four, 2, 32)},
      {"", "short.tga", shortFile},
      {"", "header.tga", std::vector<uint8_t>(17, 0)},
      {"", "wide0.tga", Tga(0, 5, {})},
      {"", "huge.tga", Tga(65535, 65535, {})},
  });
  for (const char* name : {"rle.tga", "deep.tga", "short.tga", "header.tga", "wide0.tga",
                           "huge.tga", "missing.tga", static_cast<const char*>(nullptr)}) {
    int32_t w = -7, h = -7;
    uint8_t* image = reinterpret_cast<uint8_t*>(&w);
    uint8_t average = 0x5A;
    EXPECT_EQ(LoadTga(name, &w, &h, &image, &average), 0) << (name ? name : "(null)");
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
    EXPECT_EQ(image, reinterpret_cast<uint8_t*>(&w));
    EXPECT_EQ(average, 0x5A);
    EXPECT_EQ(InUse(), 0) << name;
    EXPECT_TRUE(AllHandlesFree()) << name;
  }
  // Only the failed open leaves a status.
  EXPECT_EQ(LoadTga("short.tga", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(env_.statusFiles, kPakOk);
  int32_t w, h;
  uint8_t* image;
  EXPECT_EQ(LoadTga("missing.tga", &w, &h, &image, nullptr), 0);
  EXPECT_EQ(env_.statusFiles, kPakNotFound);
}

TEST(FlipRows, ReversesRowsInPlace) {
  std::vector<uint8_t> rows = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  FlipRows(rows.data(), 2, 5);
  EXPECT_EQ(rows, (std::vector<uint8_t>{5, 5, 4, 4, 3, 3, 2, 2, 1, 1}));
  FlipRows(rows.data(), 2, 5);
  EXPECT_EQ(rows, (std::vector<uint8_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
  FlipRows(rows.data(), 5, 2);
  EXPECT_EQ(rows, (std::vector<uint8_t>{3, 4, 4, 5, 5, 1, 1, 2, 2, 3}));
  const std::vector<uint8_t> before = rows;
  FlipRows(rows.data(), 2, 0);
  FlipRows(rows.data(), 2, -3);
  EXPECT_EQ(rows, before);
}

}  // namespace
